# Each library shows its users only its own headers: an include root of its own in the
# build tree, holding links to them under their usual names ("game/peer_session.h").
# A library sees its own root and, through target_link_libraries, the roots of what it
# links, so an include of a layer above, or beside, fails to compile.

set(TABULIM_INCLUDE_ROOTS ${PROJECT_BINARY_DIR}/include)
# Rebuilt on every configure, so that a header taken out of a list, or removed, is gone.
file(REMOVE_RECURSE ${TABULIM_INCLUDE_ROOTS})

# tabulim_expose_headers(<target> FOLDER <folder under src> [ONLY <header>...] [EXCEPT <header>...])
# Puts the headers of src/<folder> in the root of <target>: all of them, only those
# listed, or all but those listed.
function(tabulim_expose_headers target)
  cmake_parse_arguments(E "" "FOLDER" "ONLY;EXCEPT" ${ARGN})
  set(folder ${PROJECT_SOURCE_DIR}/src/${E_FOLDER})
  if(E_ONLY)
    set(headers ${E_ONLY})
    foreach(header IN LISTS headers)
      if(NOT EXISTS ${folder}/${header})
        message(FATAL_ERROR "src/${E_FOLDER}/${header}, shown by ${target}, does not exist")
      endif()
    endforeach()
  else()
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${folder} ${folder}/*.h)
    if(E_EXCEPT)
      list(REMOVE_ITEM headers ${E_EXCEPT})
    endif()
  endif()
  set(root ${TABULIM_INCLUDE_ROOTS}/${target})
  file(MAKE_DIRECTORY ${root}/${E_FOLDER})
  get_property(shown GLOBAL PROPERTY TABULIM_SHOWN_HEADERS)
  foreach(header IN LISTS headers)
    if("${E_FOLDER}/${header}" IN_LIST shown)
      message(FATAL_ERROR "src/${E_FOLDER}/${header} is shown by two libraries")
    endif()
    set_property(GLOBAL APPEND PROPERTY TABULIM_SHOWN_HEADERS ${E_FOLDER}/${header})
    file(CREATE_LINK ${folder}/${header} ${root}/${E_FOLDER}/${header} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# The headers of the sources given: "x.cpp" -> "x.h", for those that have one.
function(tabulim_headers_of out folder)
  set(headers "")
  foreach(source IN LISTS ARGN)
    string(REGEX REPLACE "[.]cpp$" ".h" header ${source})
    if(EXISTS ${PROJECT_SOURCE_DIR}/src/${folder}/${header})
      list(APPEND headers ${header})
    endif()
  endforeach()
  set(${out} ${headers} PARENT_SCOPE)
endfunction()
