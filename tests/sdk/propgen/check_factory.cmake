# cmake -DPROPGEN=<vintra-propgen> -DWORK=<scratch folder> -P check_factory.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/fx/dots)
file(WRITE ${WORK}/fx/dots/dots.h "// a header\n")
set(failures "")

# A document of the given declarations (each one line), with one input each.
function(write_document name)
  set(text "<defdoc>\n")
  foreach(declaration ${ARGN})
    string(REGEX MATCH "^<[a-z]+" open "${declaration}")
    string(SUBSTRING "${open}" 1 -1 element)
    string(APPEND text "  ${declaration}\n    <runtime>\n      <propertydef name=\"size\" type=\"float\" default=\"1\"/>\n    </runtime>\n  </${element}>\n")
  endforeach()
  string(APPEND text "</defdoc>\n")
  file(WRITE ${WORK}/fx/${name}.xml "${text}")
endfunction()

# Runs the factory mode on fx/<name>.xml; expects failure with `message` on stderr, or success
# when `message` is empty.
function(expect name message)
  execute_process(COMMAND ${PROPGEN} --factory ${WORK}/fx/${name}.xml ${WORK}/${name}_factory.cpp
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(message STREQUAL "")
    if(NOT rc EQUAL 0)
      set(failures "${failures}  ${name}: refused: ${err}\n" PARENT_SCOPE)
    endif()
    return()
  endif()
  string(FIND "${err}" "${message}" at)
  if(rc EQUAL 0 OR at EQUAL -1)
    set(failures "${failures}  ${name}: rc ${rc}, expected \"${message}\", got \"${err}\"\n" PARENT_SCOPE)
  endif()
endfunction()

set(dots "<effectdef type=\"dots\" compatible=\"all\" version=\"1.0\" class=\"fx::Dots\" header=\"dots/dots.h\" match=\"anycase\">")
set(ghost "<effectdef type=\"ghost\" compatible=\"all\" version=\"1.0\" class=\"none\">")
set(room "<contextdef type=\"room\" compatible=\"document\" version=\"1.0\" provides=\"openglcontext\" class=\"fx::Dots\" header=\"dots/dots.h\">")

# A good document: entries in document order, one include per header, null for class="none".
write_document(good "${room}" "${dots}" "${ghost}")
expect(good "")
file(READ ${WORK}/good_factory.cpp table)
foreach(line
    "#include \"dots/dots.h\"\n#include \"vintra/effectbase.h\""
    "{\"room\", fx::NameMatch::kExact, fx::Construct<fx::Dots>},\n    {\"dots\", fx::NameMatch::kAnyCase, fx::Construct<fx::Dots>},\n    {\"ghost\", fx::NameMatch::kExact, nullptr},")
  string(FIND "${table}" "${line}" at)
  if(at EQUAL -1)
    string(APPEND failures "  good: the table lacks \"${line}\":\n${table}\n")
  endif()
endforeach()

# Refused, with the file and the declaration's line (the second declaration starts on line 7).
write_document(no_class "${dots}" "<effectdef type=\"bare\" compatible=\"all\" version=\"1.0\">")
expect(no_class "no_class.xml:7: type 'bare': no class=")
write_document(no_header "${dots}" "<effectdef type=\"lost\" compatible=\"all\" version=\"1.0\" class=\"fx::Lost\">")
expect(no_header "no_header.xml:7: type 'lost': class fx::Lost has no header")
write_document(missing_header "${dots}" "<effectdef type=\"lost\" compatible=\"all\" version=\"1.0\" class=\"fx::Lost\" header=\"lost/lost.h\">")
expect(missing_header "missing_header.xml:7: type 'lost': header \"lost/lost.h\" is not a file")
write_document(bad_match "${dots}" "<effectdef type=\"odd\" compatible=\"all\" version=\"1.0\" class=\"none\" match=\"loose\">")
expect(bad_match "bad_match.xml:7: type 'odd': match=\"loose\"")
write_document(bad_class "${dots}" "<effectdef type=\"odd\" compatible=\"all\" version=\"1.0\" class=\"fx::2x\" header=\"dots/dots.h\">")
expect(bad_class "bad_class.xml:7: type 'odd': class \"fx::2x\" is not a C++ class name")
write_document(case_twins "${dots}" "<effectdef type=\"DOTS\" compatible=\"all\" version=\"1.0\" class=\"none\">")
expect(case_twins "case_twins.xml:7: type 'DOTS': differs only in case from 'dots'")
# A build-time attribute anywhere else is the engine's unknown attribute.
file(WRITE ${WORK}/fx/elsewhere.xml "<defdoc>\n  ${ghost}\n    <runtime>\n      <propertydef name=\"size\" type=\"float\" class=\"x\"/>\n    </runtime>\n  </effectdef>\n</defdoc>\n")
expect(elsewhere "elsewhere.xml: line 4")

# The embedded and stripped texts are the document without the build-time attributes.
write_document(plain "<effectdef type=\"dots\" compatible=\"all\" version=\"1.0\">")
write_document(named "${dots}")
foreach(name plain named)
  execute_process(COMMAND ${PROPGEN} --stripped ${WORK}/fx/${name}.xml ${WORK}/${name}_stripped.xml)
  execute_process(COMMAND ${PROPGEN} --embed ${WORK}/fx/${name}.xml ${WORK}/${name}_embedded.cpp)
  file(READ ${WORK}/${name}_embedded.cpp embedded_${name})
  string(REGEX REPLACE "^[^\n]*\n" "" embedded_${name} "${embedded_${name}}")  # the "Generated from" line
endforeach()
file(READ ${WORK}/fx/plain.xml plain)
file(READ ${WORK}/named_stripped.xml stripped)
if(NOT stripped STREQUAL plain)
  string(APPEND failures "  --stripped kept something of the build-time attributes:\n${stripped}\n")
endif()
if(NOT embedded_named STREQUAL embedded_plain)
  string(APPEND failures "  --embed kept something of the build-time attributes\n")
endif()

if(failures)
  message(FATAL_ERROR "vintra-propgen:\n${failures}")
endif()
message(STATUS "vintra-propgen wrote the table, refused the bad documents and left the attributes out")
