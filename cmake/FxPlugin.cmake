# fx_add_plugin(NAME <name> DOCUMENT <file.xml> [EXPORTS <version script>]
#               [OUTPUT_DIR <directory>] [NO_PROPERTIES] SOURCES ... [LIBS ...])
#
# Builds effects/<name>.so: the framework's exports, the given sources and the
# definition document compiled in as a NUL-terminated text with CR LF line ends.
# Only the exports named in the version script are visible. OUTPUT_DIR puts
# the library elsewhere than the plug-in directory (test-only plug-ins).
#
# The plug-in's sources include "<name>/properties.h", generated from the same
# document by fx_propgen: the number, value type and default of every declared
# input and output (see sdk/propgen/propgen.cpp). NO_PROPERTIES skips that header,
# for a test plug-in whose document is broken on purpose.
function(fx_add_plugin)
  cmake_parse_arguments(P "NO_PROPERTIES" "NAME;DOCUMENT;EXPORTS;OUTPUT_DIR" "SOURCES;LIBS" ${ARGN})
  set(doc_cpp ${CMAKE_CURRENT_BINARY_DIR}/${P_NAME}_document.cpp)
  add_custom_command(
    OUTPUT ${doc_cpp}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_SOURCE_DIR}/${P_DOCUMENT} -DOUTPUT=${doc_cpp}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedDocument.cmake
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${P_DOCUMENT} ${PROJECT_SOURCE_DIR}/cmake/EmbedDocument.cmake
    COMMENT "Embedding ${P_DOCUMENT}")
  set(props_dir ${CMAKE_BINARY_DIR}/generated)
  set(props_h)
  if(NOT P_NO_PROPERTIES)
    set(props_h ${props_dir}/${P_NAME}/properties.h)
    add_custom_command(
      OUTPUT ${props_h}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${props_dir}/${P_NAME}
      COMMAND fx_propgen ${P_NAME} ${CMAKE_CURRENT_SOURCE_DIR}/${P_DOCUMENT} ${props_h}
      DEPENDS fx_propgen ${CMAKE_CURRENT_SOURCE_DIR}/${P_DOCUMENT}
      COMMENT "Generating ${P_NAME}/properties.h")
  endif()
  add_library(${P_NAME} MODULE ${P_SOURCES} ${doc_cpp} ${props_h} ${PROJECT_SOURCE_DIR}/sdk/frame/exports.cpp)
  target_include_directories(${P_NAME} PRIVATE ${props_dir})
  if(NOT P_EXPORTS)
    set(P_EXPORTS ${PROJECT_SOURCE_DIR}/sdk/frame/exports.map)
  endif()
  if(NOT P_OUTPUT_DIR)
    set(P_OUTPUT_DIR ${FX_PLUGIN_DIR})
  endif()
  set_target_properties(${P_NAME} PROPERTIES
    PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${P_OUTPUT_DIR}
    LINK_DEPENDS ${P_EXPORTS})
  target_link_options(${P_NAME} PRIVATE -Wl,--version-script=${P_EXPORTS})
  # Every symbol a plug-in uses must come from the libraries it names, except in sanitizer
  # and fuzzing builds: clang leaves their runtimes to the program that loads the plug-in.
  if(NOT FX_SANITIZE AND NOT FX_FUZZ)
    target_link_options(${P_NAME} PRIVATE -Wl,--no-undefined)
  endif()
  target_link_libraries(${P_NAME} PRIVATE fx_framework ${P_LIBS})
endfunction()
