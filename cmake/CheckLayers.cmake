# cmake -DROOT=<source tree> -P CheckLayers.cmake
# Fails when a source file includes a folder that its role may not use. The roles, bottom up:
#   sdk/       (the plug-in kit)           may use nothing else of the tree
#   libs/      (pure libraries)            sdk/ and other libraries
#   platform/  (platform layers)           sdk/, libs/
#   engine/    (the effect engine)         sdk/, libs/
#   plugins/X  (one effect plug-in)        sdk/, libs/, platform/ and its own folder
#   plugins/shaderfx                       the kit's public headers ("vintra/") and its own folder
#                                          only: it is built as a plug-in outside the tree is
#   apps/X     (one program)               sdk/, libs/, platform/, engine/ and its own folder
# Includes are written from the root of the tree ("libs/violib/violib.h"), as "vintra/..." for
# the kit's public headers, or as a bare name for a file in the same folder. "vintra/fxengine.h",
# the engine's public header, counts as engine/.
#
# Inside a plug-in, each effect has its own folder: the folder of the header its declaration
# names (header="shapes/oval/oval.h" in plugins/X/X.xml makes plugins/X/shapes/oval/ an effect
# folder). A file of one effect's folder may not include a file of another effect's folder, and
# plugins/X/common/ (helpers several effects share) may include no effect's folder; the plug-in's
# top level, its other folders (editor/) and a group's own files may. A plug-in's tests live
# beside its effects (*_test*.cpp, *_test*.h) and, being hosts, may also use engine/, apps/ and
# tests/.
cmake_minimum_required(VERSION 3.25)  # IN_LIST
set(allowed_sdk "vintra/;sdk/")
set(allowed_libs "vintra/;sdk/;libs/")
set(allowed_platform "vintra/;sdk/;libs/;platform/")
set(allowed_engine "vintra/;sdk/;libs/;engine/")
set(allowed_plugins "vintra/;sdk/;libs/;platform/")
set(allowed_kit_only_plugins "shaderfx")
set(allowed_apps "vintra/;sdk/;libs/;platform/;engine/")

set(allowed_plugin_tests "engine/;apps/;tests/")

# plugins/X/<folder>/ of every header a plug-in's document names.
set(effect_folders "")
file(GLOB documents ${ROOT}/plugins/*/*.xml)
foreach(document ${documents})
  get_filename_component(plugin_dir ${document} DIRECTORY)
  file(RELATIVE_PATH plugin_dir ${ROOT} ${plugin_dir})
  file(STRINGS ${document} header_lines REGEX "header=\"[^\"]+\"")
  foreach(line ${header_lines})
    string(REGEX REPLACE "^.*header=\"([^\"]+)\".*$" "\\1" header "${line}")
    get_filename_component(folder "${plugin_dir}/${header}" DIRECTORY)
    list(APPEND effect_folders "${folder}/")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES effect_folders)

# The effect folder holding `path`, or "".
function(effect_folder_of path out)
  set(found "")
  foreach(folder ${effect_folders})
    string(FIND "${path}" "${folder}" at)
    if(at EQUAL 0)
      set(found ${folder})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(failures "")
foreach(role sdk libs platform engine plugins apps)
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${role}/*.h ${ROOT}/${role}/*.cpp ${ROOT}/${role}/*.c)
  foreach(source ${sources})
    set(allowed ${allowed_${role}})
    # A plug-in or a program may also use its own folder.
    if(role STREQUAL "plugins" OR role STREQUAL "apps")
      string(REGEX MATCH "^${role}/[^/]+/" own "${source}")
      list(APPEND allowed ${own})
    endif()
    if(role STREQUAL "plugins")
      string(REGEX REPLACE "^plugins/([^/]+)/.*$" "\\1" plugin_name "${source}")
      if(plugin_name IN_LIST allowed_kit_only_plugins)
        list(REMOVE_ITEM allowed "sdk/" "libs/" "platform/")
      endif()
      get_filename_component(file_name ${source} NAME)
      if(file_name MATCHES "_test")
        list(APPEND allowed ${allowed_plugin_tests})
      endif()
      effect_folder_of(${source} source_effect)
      string(REGEX MATCH "^plugins/[^/]+/common/" source_common "${source}")
    endif()
    file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" name "${line}")
      if(NOT name MATCHES "/")
        continue()  # same folder
      endif()
      if(name MATCHES "^(mainfx|morefx|extrafx|shaderfx)/properties\\.h$")
        continue()  # the plug-in's generated property constants
      endif()
      set(ok FALSE)
      foreach(prefix ${allowed})
        string(FIND "${name}" "${prefix}" at)
        if(at EQUAL 0)
          set(ok TRUE)
        endif()
      endforeach()
      # The engine's public header is installed beside the kit's, but only what may use engine/
      # (programs, a plug-in's tests) may include it.
      if(name STREQUAL "vintra/fxengine.h" AND NOT "engine/" IN_LIST allowed)
        set(ok FALSE)
      endif()
      if(NOT ok)
        string(APPEND failures "  ${source}: includes \"${name}\", which ${role}/ may not use\n")
      elseif(role STREQUAL "plugins" AND (source_effect OR source_common))
        effect_folder_of(${name} target_effect)
        if(target_effect AND NOT target_effect STREQUAL source_effect)
          string(APPEND failures "  ${source}: includes \"${name}\" of the effect folder ${target_effect}; "
                                 "effects share code through common/\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "includes that point up or sideways:\n${failures}")
endif()
message(STATUS "every include points down")
