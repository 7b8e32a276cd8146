# vintra_add_plugin(<target> DEFINITIONS <file.xml> SOURCES <source>...
#                   [LIBS <library>...] [OUTPUT_DIR <directory>] [EXPORTS <version script>]
#                   [NO_PROPERTIES] [FACTORY])
#
# Builds the effect plug-in <target>.so (no "lib" prefix) from SOURCES and:
#   - the definition document DEFINITIONS, compiled in as a NUL-terminated text with CR LF line
#     ends, which the plug-in's qfxGetInfo returns (also written as <target>_document.xml in the
#     binary directory);
#   - "<target>/properties.h", generated from the same document: one constant per declared input
#     and output of every type, in the namespace <target>::props::<type> (`in(P::kWidth)` in an
#     effect reads input "width"). A document the engine would refuse stops the build with its
#     line and element. NO_PROPERTIES skips the header (a test plug-in whose document is broken
#     on purpose);
#   - the exports every plug-in carries (qfxGetInfo ... qfxPostRender, and qfxInterfaceVersion,
#     which names the interface version of the kit it was built with, vintra/version.h), the
#     effect frame (fx::EffectBase), and a version script that leaves only the exports visible
#     (EXPORTS names another one).
#   - with FACTORY, the type table `fx::FactoryTable FxPluginFactory()`, generated from the
#     document: each effectdef and contextdef names its class and header there, e.g.
#       <effectdef type="oval" ... class="mainfx::Oval" header="shapes/oval/oval.h" match="anycase">
#     (header relative to the document's folder; match="exact" when left out; class="none" for a
#     declared type the library does not build). These attributes are left out of the embedded
#     document and of what the generator checks. A type without a class, a class without an
#     existing header, stop the build with the document's file and line.
# Without FACTORY the plug-in defines `fx::FactoryTable FxPluginFactory()` itself. LIBS are linked
# privately (OpenGL::GL for drawing, VintraDemo::math for the math and blend-mode helpers).
# The library goes to OUTPUT_DIR, by default the current binary directory: give the player that
# directory with --plugins.
#
# The kit's places come from variables that VintraDemoConfig.cmake sets (and the source tree
# sets for its own plug-ins): VINTRA_PROPGEN (the generator's target), VINTRA_FRAME (the frame's
# target), VINTRA_EXPORTS_SOURCE, VINTRA_EXPORTS_MAP; optional VINTRA_GENERATED_DIR (where the
# headers go), VINTRA_PLUGIN_OUTPUT_DIR (the default OUTPUT_DIR) and
# VINTRA_PLUGIN_ALLOW_UNDEFINED (leave symbols to the loading program, for sanitizer builds).
function(vintra_add_plugin target)
  cmake_parse_arguments(P "NO_PROPERTIES;FACTORY" "DEFINITIONS;EXPORTS;OUTPUT_DIR" "SOURCES;LIBS" ${ARGN})
  if(NOT P_DEFINITIONS)
    message(FATAL_ERROR "vintra_add_plugin(${target}): DEFINITIONS <file.xml> is required")
  endif()
  if(P_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vintra_add_plugin(${target}): unknown arguments ${P_UNPARSED_ARGUMENTS}")
  endif()
  get_filename_component(document ${P_DEFINITIONS} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(propgen $<TARGET_FILE:${VINTRA_PROPGEN}>)

  # The embedded text, and the same text as a file (<target>_document.xml: what the engine
  # reads, without the build-time attributes) for fuzzing seeds and for a look.
  set(document_cpp ${CMAKE_CURRENT_BINARY_DIR}/${target}_document.cpp)
  set(document_xml ${CMAKE_CURRENT_BINARY_DIR}/${target}_document.xml)
  add_custom_command(
    OUTPUT ${document_cpp} ${document_xml}
    COMMAND ${propgen} --embed ${document} ${document_cpp}
    COMMAND ${propgen} --stripped ${document} ${document_xml}
    DEPENDS ${document} ${VINTRA_PROPGEN}
    COMMENT "Embedding the definitions of ${target}"
    VERBATIM)

  set(generated_dir ${VINTRA_GENERATED_DIR})
  if(NOT generated_dir)
    set(generated_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
  endif()
  set(properties_h)
  if(NOT P_NO_PROPERTIES)
    set(properties_h ${generated_dir}/${target}/properties.h)
    add_custom_command(
      OUTPUT ${properties_h}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${generated_dir}/${target}
      COMMAND ${propgen} ${target} ${document} ${properties_h}
      DEPENDS ${document} ${VINTRA_PROPGEN}
      COMMENT "Generating ${target}/properties.h"
      VERBATIM)
  endif()

  set(factory_cpp)
  if(P_FACTORY)
    set(factory_cpp ${CMAKE_CURRENT_BINARY_DIR}/${target}_factory.cpp)
    get_filename_component(document_dir ${document} DIRECTORY)
    add_custom_command(
      OUTPUT ${factory_cpp}
      COMMAND ${propgen} --factory ${document} ${factory_cpp}
      DEPENDS ${document} ${VINTRA_PROPGEN}
      COMMENT "Generating the type table of ${target}"
      VERBATIM)
    set_source_files_properties(${factory_cpp} PROPERTIES INCLUDE_DIRECTORIES ${document_dir})
  endif()

  add_library(${target} MODULE ${P_SOURCES} ${document_cpp} ${properties_h} ${factory_cpp} ${VINTRA_EXPORTS_SOURCE})
  target_include_directories(${target} PRIVATE ${generated_dir})
  set(exports_map ${P_EXPORTS})
  if(NOT exports_map)
    set(exports_map ${VINTRA_EXPORTS_MAP})
  endif()
  get_filename_component(exports_map ${exports_map} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(output_dir ${P_OUTPUT_DIR})
  if(NOT output_dir)
    set(output_dir ${VINTRA_PLUGIN_OUTPUT_DIR})
  endif()
  if(NOT output_dir)
    set(output_dir ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${output_dir}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${exports_map})
  target_compile_features(${target} PRIVATE cxx_std_20)
  target_link_options(${target} PRIVATE -Wl,--version-script=${exports_map})
  # Every symbol a plug-in uses must come from the libraries it names.
  if(NOT VINTRA_PLUGIN_ALLOW_UNDEFINED)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  target_link_libraries(${target} PRIVATE ${VINTRA_FRAME} ${P_LIBS})
endfunction()
