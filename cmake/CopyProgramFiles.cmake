# Copies the sounds and the help page into the program folder (cmake -P script).
file(GLOB sounds "${SOURCE}/sounds/*.wav")
file(GLOB help "${SOURCE}/help/*")
foreach(f IN LISTS sounds help)
  file(COPY "${f}" DESTINATION "${DEST}")
endforeach()
