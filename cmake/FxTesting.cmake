# fx_add_test(<name> SOURCES ... [LIBS ...])
# A GoogleTest program whose cases CTest runs one by one. Tests find the plug-ins
# in FX_PLUGIN_DIR and the test data in FX_TEST_DATA_DIR.
find_package(GTest REQUIRED)
include(GoogleTest)
function(fx_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE fx_test_support ${T_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
endfunction()
