# fx_add_fuzz_target(NAME target SOURCES src... [LIBS lib...] [TEST test] [MUTATIONS n]
#                    [SEEDS file-or-dir...])
#
# A fuzz target: a program defining LLVMFuzzerTestOneInput. In ordinary builds it is linked with
# the file library's replay driver (fuzz/support/replay_main.cpp), and the CTest test TEST (default:
# the target's name) runs it over the seeds and MUTATIONS (default 300) mutations of each, each
# input under a limit of 10 s of processor time. With FX_FUZZ (clang) it is a libFuzzer program
# instead, and no test is added; give it the same per-input limit:
#   build-fuzz/bin/TARGET -max_total_time=600 -timeout=10 NEW_CORPUS SEEDS...
# A folder found/ beside the target's CMakeLists.txt holds inputs that libFuzzer runs found and
# that add coverage over the seeds (merged with -merge=1); TEST_found replays each once.
function(fx_add_fuzz_target)
  cmake_parse_arguments(F "" "NAME;TEST;MUTATIONS" "SOURCES;LIBS;SEEDS" ${ARGN})
  if(NOT F_TEST)
    set(F_TEST ${F_NAME})
  endif()
  if(NOT F_MUTATIONS)
    set(F_MUTATIONS 300)
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_include_directories(${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  if(FX_FUZZ)
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/support/replay_main.cpp)
    add_test(NAME ${F_TEST} COMMAND ${F_NAME} --mutations ${F_MUTATIONS} --timeout 10 ${F_SEEDS})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/found)
      add_test(NAME ${F_TEST}_found COMMAND ${F_NAME} --mutations 0 --timeout 10 ${CMAKE_CURRENT_SOURCE_DIR}/found)
    endif()
  endif()
endfunction()
