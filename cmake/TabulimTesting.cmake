# tabulim_add_test(NAME name LABELS l1 [l2] SOURCES ... LIBS ...)
# One GoogleTest executable, registered with ctest under the given labels.
# Tests labelled gui run on the offscreen platform.
function(tabulim_add_test)
  cmake_parse_arguments(T "" "NAME" "LABELS;SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set(env "QT_QPA_PLATFORM=offscreen")
  # Several labels travel as one escaped list, so the properties after them stay paired.
  string(REPLACE ";" "\\;" labels "${T_LABELS}")
  gtest_discover_tests(${T_NAME}
    PROPERTIES LABELS "${labels}" ENVIRONMENT "${env}" TIMEOUT 300
    DISCOVERY_TIMEOUT 60)
endfunction()
