# The WebAssembly build (Emscripten): the engine, the libraries and the effect plug-ins compiled
# for the browser and linked statically into one program, apps/webplayer, over platform/web.
#
# Configured with emcmake (scripts/build-web), never beside the native build. It reuses the
# native folders' own CMakeLists for the kit and the libraries; what the browser lacks comes from
# here: zstd's decoder and pugixml compiled from Debian's source tarballs (build-deps/web/, fetched
# by scripts/fetch-web-sources), JPEG through stb_image, and the host tool vintra-propgen from a
# native build (FX_HOST_BUILD_DIR, default ./build) for the plug-ins' generated sources.
set(FX_HOST_BUILD_DIR ${PROJECT_SOURCE_DIR}/build CACHE PATH "A native build that holds buildtools/vintra-propgen")
set(FX_WEB_SOURCES_DIR ${PROJECT_SOURCE_DIR}/build-deps/web CACHE PATH "Debian source tarballs of zstd and pugixml")
set(host_propgen ${FX_HOST_BUILD_DIR}/buildtools/vintra-propgen)
if(NOT EXISTS ${host_propgen})
  message(FATAL_ERROR "The web build needs a native build's ${host_propgen}: build the target propgen in ${FX_HOST_BUILD_DIR} first")
endif()

set(third_party ${CMAKE_BINARY_DIR}/third-party)
foreach(tarball libzstd_1.5.4+dfsg2.orig.tar.xz pugixml_1.13.orig.tar.gz)
  if(NOT EXISTS ${FX_WEB_SOURCES_DIR}/${tarball})
    message(FATAL_ERROR "${FX_WEB_SOURCES_DIR}/${tarball} is missing: run scripts/fetch-web-sources")
  endif()
  file(ARCHIVE_EXTRACT INPUT ${FX_WEB_SOURCES_DIR}/${tarball} DESTINATION ${third_party})
endforeach()

# zstd: the decoder only (the archive is written by the native vio).
set(zstd_dir ${third_party}/zstd-1.5.4/lib)
add_library(zstd_decoder STATIC
  ${zstd_dir}/common/debug.c ${zstd_dir}/common/entropy_common.c
  ${zstd_dir}/common/error_private.c ${zstd_dir}/common/fse_decompress.c
  ${zstd_dir}/common/xxhash.c ${zstd_dir}/common/zstd_common.c
  ${zstd_dir}/decompress/huf_decompress.c ${zstd_dir}/decompress/zstd_ddict.c
  ${zstd_dir}/decompress/zstd_decompress.c ${zstd_dir}/decompress/zstd_decompress_block.c)
target_include_directories(zstd_decoder SYSTEM PUBLIC ${zstd_dir})
target_compile_definitions(zstd_decoder PRIVATE ZSTD_DISABLE_ASM ZSTD_LEGACY_SUPPORT=0)
target_compile_options(zstd_decoder PRIVATE -w)
add_library(PkgConfig::ZSTD ALIAS zstd_decoder)

add_library(pugixml_web STATIC ${third_party}/pugixml-1.13/src/pugixml.cpp)
target_include_directories(pugixml_web SYSTEM PUBLIC ${third_party}/pugixml-1.13/src)
add_library(pugixml::pugixml ALIAS pugixml_web)
# The folders' find_package(pugixml) finds the target above.
file(WRITE ${CMAKE_BINARY_DIR}/packages/pugixml-config.cmake "# pugixml::pugixml is made by cmake/WebBuild.cmake\n")
set(pugixml_DIR ${CMAKE_BINARY_DIR}/packages CACHE PATH "" FORCE)

# OpenGL 1.x comes from Emscripten's legacy GL emulation, linked into the program.
add_library(fx_web_gl INTERFACE)
add_library(OpenGL::GL ALIAS fx_web_gl)
add_library(OpenGL::GLU ALIAS fx_web_gl)

add_executable(propgen IMPORTED)
set_target_properties(propgen PROPERTIES IMPORTED_LOCATION ${host_propgen})

# Floating-point from_chars, which this standard library lacks (the C++ sources only).
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-include;${PROJECT_SOURCE_DIR}/platform/web/charconv_float.h>")

include(FxPlugin)
add_subdirectory(sdk)
foreach(lib violib archive formula curves scene turtle zoom clip markup loadable)
  add_subdirectory(libs/${lib})
endforeach()
# stb_image from Debian's libstb-dev, without the rest of /usr/include.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/system-headers)
file(CREATE_LINK /usr/include/stb ${CMAKE_BINARY_DIR}/system-headers/stb SYMBOLIC)
target_include_directories(violib SYSTEM PRIVATE ${CMAKE_BINARY_DIR}/system-headers)
add_subdirectory(engine)
target_compile_definitions(engine_objects PRIVATE FX_STATIC_PLUGINS)
add_subdirectory(platform/web)
add_subdirectory(plugins/web)
add_subdirectory(apps/webplayer)
