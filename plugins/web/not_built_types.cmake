# cmake -DDOCUMENT=<plugin.xml> -DFACTORY=<generated factory.cpp> -DOUT=<file> -DFOLDERS=<a;b>
#       -P not_built_types.cmake
#
# Turns a plug-in's generated type table into the web build's: every type whose class lives in
# one of FOLDERS (relative to the document's folder, e.g. "text;editor") is made by
# fxweb::MakeNotBuilt<"type"> instead, and the headers of those folders are not included.
file(READ ${FACTORY} table)
file(READ ${DOCUMENT} document)
string(REGEX MATCHALL "<(effectdef|contextdef)[^>]*>" declarations "${document}")
foreach(declaration IN LISTS declarations)
  if(NOT declaration MATCHES "type=\"([^\"]+)\"")
    continue()
  endif()
  set(type ${CMAKE_MATCH_1})
  if(NOT declaration MATCHES "header=\"([^\"]+)\"")
    continue()
  endif()
  set(header ${CMAKE_MATCH_1})
  foreach(folder IN LISTS FOLDERS)
    if(header MATCHES "^${folder}/")
      string(REGEX REPLACE "(\\{\"${type}\", fx::NameMatch::k[A-Za-z]+, )fx::Construct<[^>]+>"
             "\\1fxweb::MakeNotBuilt<\"${type}\">" table "${table}")
      string(REPLACE "#include \"${header}\"\n" "" table "${table}")
    endif()
  endforeach()
endforeach()
string(REPLACE "#include \"vintra/effectbase.h\"\n"
       "#include \"platform/web/not_built.h\"\n#include \"vintra/effectbase.h\"\n" table "${table}")
file(WRITE ${OUT}.new "${table}")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
