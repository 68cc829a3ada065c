# Generates the C++ table of the built-in English texts from english_texts.tsv.
#
# Include this file from the CMakeLists.txt of the directory whose target
# compiles the table, then add ${QUORVEX_ENGLISH_TEXTS_CPP} to that target's
# sources and put this folder on its include path (the generated file
# includes "english_table.h"). The .cpp is written into the including
# directory's build folder, so two directories may each include this file
# without their rules clashing.
include_guard(DIRECTORY)

find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(QUORVEX_ENGLISH_TEXTS_DIR "${CMAKE_CURRENT_LIST_DIR}")
set(QUORVEX_ENGLISH_TEXTS_TSV "${CMAKE_CURRENT_LIST_DIR}/english_texts.tsv")
set(QUORVEX_ENGLISH_TEXTS_GENERATOR "${CMAKE_CURRENT_LIST_DIR}/../../scripts/gen_english_texts.py")
cmake_path(NORMAL_PATH QUORVEX_ENGLISH_TEXTS_GENERATOR)
set(QUORVEX_ENGLISH_TEXTS_CPP "${CMAKE_CURRENT_BINARY_DIR}/generated/english_texts.cpp")

add_custom_command(
  OUTPUT "${QUORVEX_ENGLISH_TEXTS_CPP}"
  COMMAND "${Python3_EXECUTABLE}" "${QUORVEX_ENGLISH_TEXTS_GENERATOR}"
          "${QUORVEX_ENGLISH_TEXTS_TSV}" "${QUORVEX_ENGLISH_TEXTS_CPP}"
  DEPENDS "${QUORVEX_ENGLISH_TEXTS_TSV}" "${QUORVEX_ENGLISH_TEXTS_GENERATOR}"
  COMMENT "Generating the built-in English texts"
  VERBATIM)
