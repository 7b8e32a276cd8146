# cmake -DEXPORTER=<webexport> -DPLUGIN=<a plug-in .so the web player lacks> -DWORK=<dir>
#       -P refuses_plugin.cmake
#
# A demo folder whose document uses a type of a plug-in the web player does not contain: the
# exporter refuses it with status 1, names the plug-in and its type, and writes no folder. The
# same folder without that element exports.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/demo/effects)
file(COPY ${PLUGIN} DESTINATION ${WORK}/demo/effects)
get_filename_component(plugin_file ${PLUGIN} NAME)

file(WRITE ${WORK}/demo/demo.qap
     "<demo>\n  <effect type=\"timeclear\" name=\"clear\"/>\n  <context type=\"openglrender\" name=\"screen\">\n    <effect type=\"oval\" name=\"sun\"/>\n  </context>\n</demo>\n")
execute_process(COMMAND ${EXPORTER} ${WORK}/demo ${WORK}/out
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "refused: status ${status}: ${err}")
if(NOT status EQUAL 1)
  message(FATAL_ERROR "status ${status}, not 1: ${out}${err}")
endif()
if(NOT err MATCHES "web player does not contain: ${plugin_file} \\(timeclear\\)")
  message(FATAL_ERROR "the message does not name ${plugin_file} and its type: ${err}")
endif()
if(EXISTS ${WORK}/out)
  message(FATAL_ERROR "a refused export wrote ${WORK}/out")
endif()

# Without the foreign element the same folder exports (its files packed into data.dat).
file(WRITE ${WORK}/demo/demo.qap
     "<demo>\n  <context type=\"openglrender\" name=\"screen\">\n    <effect type=\"oval\" name=\"sun\"/>\n  </context>\n</demo>\n")
execute_process(COMMAND ${EXPORTER} ${WORK}/demo ${WORK}/out
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the plain demo was refused: ${err}")
endif()
foreach(file index.html page.js webplayer.js webplayer.wasm data.dat)
  if(NOT EXISTS ${WORK}/out/${file})
    message(FATAL_ERROR "the export lacks ${file}")
  endif()
endforeach()
