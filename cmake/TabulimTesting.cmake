# The tests of `target` that the gtest `filter` selects (all when empty), under `labels`.
function(tabulim_discover_tests target filter labels env)
  # Several labels travel as one list through the discovery script, which expands the
  # properties unquoted three times, each time taking off a level of escaping.
  string(REPLACE ";" [=[\\\\\\\\;]=] labels "${labels}")
  gtest_discover_tests(${target} TEST_FILTER "${filter}"
    PROPERTIES LABELS "${labels}" ENVIRONMENT "${env}" TIMEOUT 300
    DISCOVERY_TIMEOUT 60)
endfunction()

# tabulim_add_test(NAME name [ENDS_LIKE_THE_GAME] LABELS l1 [l2] [DESKTOP_SUITES s1 [s2]]
#                  SOURCES ... LIBS ...)
# One GoogleTest executable, registered with ctest under the given labels.
# Tests labelled gui run on the offscreen platform. ENDS_LIKE_THE_GAME: the program ends
# as the game does, without the libraries' exit handlers (for tests that play real sounds).
# DESKTOP_SUITES: the suites that also run on a real desktop (./test's desktop stage);
# they carry the label desktop as well.
# Every executable labelled plain (the flows tested without widgets or sockets) is part
# of the target plain_tests, which the sanitizer build builds.
function(tabulim_add_test)
  cmake_parse_arguments(T "ENDS_LIKE_THE_GAME" "NAME" "LABELS;DESKTOP_SUITES;SOURCES;LIBS" ${ARGN})
  if(T_ENDS_LIKE_THE_GAME)
    add_executable(${T_NAME} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/ends_like_the_game_main.cpp)
    set(main_lib "")
  else()
    add_executable(${T_NAME} ${T_SOURCES})
    set(main_lib GTest::gtest_main)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest ${main_lib} GTest::gmock)
  set(env "QT_QPA_PLATFORM=offscreen")
  if(T_DESKTOP_SUITES)
    list(TRANSFORM T_DESKTOP_SUITES APPEND ".*" OUTPUT_VARIABLE suites)
    list(JOIN suites ":" desktop_filter)
    tabulim_discover_tests(${T_NAME} "-${desktop_filter}" "${T_LABELS}" "${env}")
    tabulim_discover_tests(${T_NAME} "${desktop_filter}" "${T_LABELS};desktop" "${env}")
  else()
    tabulim_discover_tests(${T_NAME} "" "${T_LABELS}" "${env}")
  endif()
  if("plain" IN_LIST T_LABELS)
    if(NOT TARGET plain_tests)
      add_custom_target(plain_tests)
    endif()
    add_dependencies(plain_tests ${T_NAME})
  endif()
endfunction()
