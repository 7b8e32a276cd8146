# cmake -DROOT=<source tree> -P CheckLayers.cmake
# Fails when a source file includes a folder that its role may not use. The roles, bottom up:
#   sdk/       (the plug-in kit)           may use nothing else of the tree
#   libs/      (pure libraries)            sdk/ and other libraries
#   platform/  (platform layers)           sdk/, libs/
#   engine/    (the effect engine)         sdk/, libs/
#   plugins/X  (one effect plug-in)        sdk/, libs/, platform/ and its own folder
#   apps/X     (one program)               sdk/, libs/, platform/, engine/ and its own folder
# Includes are written from the root of the tree ("libs/violib/violib.h"), as "vintra/..." for
# the kit's public headers, or as a bare name for a file in the same folder.
set(allowed_sdk "vintra/;sdk/")
set(allowed_libs "vintra/;sdk/;libs/")
set(allowed_platform "vintra/;sdk/;libs/;platform/")
set(allowed_engine "vintra/;sdk/;libs/;engine/")
set(allowed_plugins "vintra/;sdk/;libs/;platform/")
set(allowed_apps "vintra/;sdk/;libs/;platform/;engine/")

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
    file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" name "${line}")
      if(NOT name MATCHES "/")
        continue()  # same folder
      endif()
      if(name MATCHES "^(mainfx|morefx|extrafx)/properties\\.h$")
        continue()  # the plug-in's generated property constants
      endif()
      set(ok FALSE)
      foreach(prefix ${allowed})
        string(FIND "${name}" "${prefix}" at)
        if(at EQUAL 0)
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok)
        string(APPEND failures "  ${source}: includes \"${name}\", which ${role}/ may not use\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "includes that point up or sideways:\n${failures}")
endif()
message(STATUS "every include points down")
