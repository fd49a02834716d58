# Turns a binary file into a C++ source with the bytes in an array (cmake -P script).
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT} "// Generated at build time from ${INPUT}.\n#include <cstddef>\n"
  "namespace hk::embedded {\nextern const unsigned char kFont[] = {${bytes}};\n"
  "extern const std::size_t kFontSize = ${size};\n}\n")
