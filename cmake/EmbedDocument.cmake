# Turns a definition document into a C++ source holding it as a NUL-terminated
# text with CR LF line ends, whatever line ends the source file has.
file(READ ${INPUT} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
set(tmp ${OUTPUT}.txt)
file(WRITE ${tmp} "${text}")
file(READ ${tmp} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT}; do not edit.\nextern const char fxDefinitionDocument[];\nalignas(8) const char fxDefinitionDocument[] = {${bytes}0x00};\n")
