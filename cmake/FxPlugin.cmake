# The source tree's own plug-ins are built with the kit's vintra_add_plugin
# (sdk/cmake/VintraPlugin.cmake, installed for plug-ins built outside the tree), pointed at the
# tree's generator, frame and exports. Their property headers go to <build>/generated/, where
# the tests find them too, and the plug-ins to the plug-in directory bin/effects/.
set(VINTRA_PROPGEN propgen)
set(VINTRA_FRAME frame)
set(VINTRA_EXPORTS_SOURCE ${PROJECT_SOURCE_DIR}/sdk/frame/exports.cpp)
set(VINTRA_EXPORTS_MAP ${PROJECT_SOURCE_DIR}/sdk/frame/exports.map)
set(VINTRA_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(VINTRA_PLUGIN_OUTPUT_DIR ${FX_PLUGIN_DIR})
# Sanitizer and fuzzing builds: clang leaves their runtimes to the program that loads the plug-in.
if(FX_SANITIZE OR FX_FUZZ)
  set(VINTRA_PLUGIN_ALLOW_UNDEFINED ON)
endif()
include(${PROJECT_SOURCE_DIR}/sdk/cmake/VintraPlugin.cmake)
