# Writes a C++ source holding files as byte arrays, so the program carries them.
#   cmake -DOUT=out.cpp -DSYMBOLS="a;b" -DFILES="x;y" -P embed_files.cmake
# Each symbol becomes `extern const uint8_t a[]` with `extern const size_t aSize`.
set(text "// Generated at build time by tools/embed_files.cmake; do not edit.\n")
string(APPEND text "#include <cstddef>\n#include <cstdint>\n")
list(LENGTH SYMBOLS count)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET SYMBOLS ${i} symbol)
  list(GET FILES ${i} file)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){20})" "\\1\n" bytes "${bytes}")
  string(APPEND text "extern const uint8_t ${symbol}[] = {\n${bytes}\n};\n")
  string(APPEND text "extern const size_t ${symbol}Size = ${size};\n")
endforeach()
# Rewritten only when it changed, so a rebuilt font that came out the same costs nothing.
file(WRITE "${OUT}.tmp" "${text}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
