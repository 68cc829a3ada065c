# Turns the carried language files into C++ byte arrays with their lengths.
#   cmake -DLANG_DIR=<res/lang> -DLANGS=es,zh,... -DOUTPUT=<file.cpp> -P EmbedLanguages.cmake
# A language without a file is carried as no text (length 0). The output is
# replaced only when its content changes.
cmake_minimum_required(VERSION 3.21)

string(REPLACE "," ";" langs "${LANGS}")
set(body "")
set(table "")
foreach(code IN LISTS langs)
  if(NOT code MATCHES "^[a-z][a-z]$")
    message(FATAL_ERROR "bad language code '${code}'")
  endif()
  set(file "${LANG_DIR}/${code}.json")
  if(EXISTS "${file}")
    file(SIZE "${file}" size)
  else()
    set(size 0)
  endif()
  if(size GREATER 0)
    file(READ "${file}" hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
    # 24 bytes a line (the regex dialect has no counted repeats).
    string(REPEAT "0x[0-9a-f][0-9a-f]," 24 line_re)
    string(REGEX REPLACE "(${line_re})" "\\1\n    " hex "${hex}")
    string(APPEND body "const unsigned char kCarried_${code}[] = {\n    ${hex}\n};\n")
    string(APPEND table "    {\"${code}\", kCarried_${code}, ${size}u},\n")
  else()
    string(APPEND table "    {\"${code}\", nullptr, 0u},\n")
  endif()
endforeach()
list(LENGTH langs count)

set(out "// Generated at build time from res/lang; do not edit.
#include \"i18n/embedded_languages.h\"

namespace quorvex::i18n {

namespace {
${body}} // namespace

const EmbeddedLanguage kEmbeddedLanguages[] = {
${table}};
const std::size_t kEmbeddedLanguageCount = ${count};

} // namespace quorvex::i18n
")
file(WRITE "${OUTPUT}.tmp" "${out}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
