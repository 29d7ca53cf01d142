# tabulim_add_test(NAME name [ENDS_LIKE_THE_GAME] LABELS l1 [l2] SOURCES ... LIBS ...)
# One GoogleTest executable, registered with ctest under the given labels.
# Tests labelled gui run on the offscreen platform. ENDS_LIKE_THE_GAME: the program ends
# as the game does, without the libraries' exit handlers (for tests that play real sounds).
function(tabulim_add_test)
  cmake_parse_arguments(T "ENDS_LIKE_THE_GAME" "NAME" "LABELS;SOURCES;LIBS" ${ARGN})
  if(T_ENDS_LIKE_THE_GAME)
    add_executable(${T_NAME} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/ends_like_the_game_main.cpp)
    set(main_lib "")
  else()
    add_executable(${T_NAME} ${T_SOURCES})
    set(main_lib GTest::gtest_main)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest ${main_lib} GTest::gmock)
  set(env "QT_QPA_PLATFORM=offscreen")
  # Several labels travel as one escaped list, so the properties after them stay paired.
  string(REPLACE ";" "\\;" labels "${T_LABELS}")
  gtest_discover_tests(${T_NAME}
    PROPERTIES LABELS "${labels}" ENVIRONMENT "${env}" TIMEOUT 300
    DISCOVERY_TIMEOUT 60)
endfunction()
