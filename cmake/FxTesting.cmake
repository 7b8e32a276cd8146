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

# Registers the GL tests of `name` (made by fx_add_test) a second time, prefixed "threaded.", with
# Mesa's threaded dispatch asked for as the player asks for it: the effects' array draws then go
# through stream buffer objects (sdk/include/vintra/stream_buffer.h) instead of client memory.
function(fx_add_threaded_gl_run name)
  gtest_discover_tests(${name} TEST_PREFIX "threaded." DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "mesa_glthread=true")  # the GL fixture picks SDL's offscreen driver itself
endfunction()
