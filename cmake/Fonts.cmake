# The fonts the program carries, cut at build time from the system's font
# packages (scripts/deps.sh installs them) and compiled into a target.
#
#   quorvex_add_embedded_fonts(<target>)
#
# Links <target> to the font data and src/ui/theme/fonts/embedded_fonts.cpp,
# which serves it to the typography code. Calling it again for the same
# target does nothing. Needs python3 with fontTools (python3-fonttools).
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/EmbedFiles.cmake)

# Ranges (hexadecimal, inclusive) the typography code takes from each font;
# typography.cpp holds the same lists. Geometric shapes (25A0-25FF) join the
# text faces for the small triangles some texts use; the currency symbols
# (20A0-20CF: the euro and its kin) are what users type in memos and names,
# and so are the letterlike symbols (2100-214F: the trademark sign, numero,
# degrees Celsius), drawn by the face where it has them.
# The replacement character (FFFD) is what a face draws for a character no
# source of it has: never a "?" that reads like typed text.
set(QUORVEX_FONT_TEXT_RANGES "20-FF,100-24F,370-3FF,400-4FF,500-52F,2000-206F,20A0-20CF,2100-214F,2190-21FF,2200-22FF,25A0-25FF,2600-26FF,FFFD")
# Roboto lacks arrows, most maths operators and the shapes, DejaVu Sans Mono
# much of the punctuation: DejaVu Sans fills them in. Symbols (2600-26FF) stay
# with the emoji fonts merged after the face.
set(QUORVEX_FONT_FALLBACK_EXCLUDE "2600-26FF")
# Symbols, dingbats (check marks, stars, arrows) and the punctuation and
# letterlike symbols a face may still lack, merged last into every text face:
# what the emoji fonts do not draw (every style but the emoji ones, and the
# colour emoji's gaps) comes from here.
set(QUORVEX_FONT_SYMBOL_RANGES "2000-206F,2100-214F,2600-27BF,2B00-2BFF")
set(QUORVEX_FONT_CJK_RANGES "2E80-2FDF,3000-30FF,3100-312F,31F0-31FF,3400-4DBF,4E00-9FFF,AC00-D7AF,FF00-FFEF")
set(QUORVEX_FONT_EMOJI_RANGES "2600-27BF,2B00-2BFF,1F000-1FAFF")
set(QUORVEX_FONT_ICON_RANGES "E000-F8FF")

set(QUORVEX_FONT_ROBOTO_DIR /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF
    CACHE PATH "Folder of Roboto-Light/Regular/Medium.ttf (fonts-roboto-unhinted)")
set(QUORVEX_FONT_MONO /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
    CACHE FILEPATH "Monospaced face (fonts-dejavu-core)")
set(QUORVEX_FONT_FALLBACK /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
    CACHE FILEPATH "Symbols Roboto lacks, light and regular faces (fonts-dejavu-core)")
set(QUORVEX_FONT_FALLBACK_BOLD /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
    CACHE FILEPATH "Symbols Roboto lacks, medium face (fonts-dejavu-core)")
set(QUORVEX_FONT_CJK /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
    CACHE FILEPATH "Noto Sans CJK collection (fonts-noto-cjk)")
set(QUORVEX_FONT_EMOJI_MONO /usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf
    CACHE FILEPATH "Monochrome emoji (fonts-symbola)")
set(QUORVEX_FONT_EMOJI_COLOR /usr/share/fonts/truetype/noto/NotoColorEmoji.ttf
    CACHE FILEPATH "Colour emoji (fonts-noto-color-emoji)")
set(QUORVEX_FONT_ICONS /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf
    CACHE FILEPATH "Material Icons (fonts-material-design-icons-iconfont)")

# A Python that can import fontTools. Debian's own python3 comes first: a
# python3 earlier on PATH (pyenv and the like) rarely has the Debian module.
function(_quorvex_find_fonttools_python out)
  if(QUORVEX_FONTTOOLS_PYTHON)
    set(${out} ${QUORVEX_FONTTOOLS_PYTHON} PARENT_SCOPE)
    return()
  endif()
  find_package(Python3 COMPONENTS Interpreter QUIET)
  foreach(candidate /usr/bin/python3 ${Python3_EXECUTABLE})
    if(EXISTS ${candidate})
      execute_process(COMMAND ${candidate} -c "import fontTools.subset, fontTools.fontBuilder"
                      RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
      if(rc EQUAL 0)
        set(QUORVEX_FONTTOOLS_PYTHON ${candidate} CACHE FILEPATH "python3 with fontTools")
        set(${out} ${candidate} PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  message(FATAL_ERROR "No python3 with fontTools found: install python3-fonttools (scripts/deps.sh)")
endfunction()

function(quorvex_add_embedded_fonts target)
  get_target_property(done ${target} QUORVEX_FONTS_EMBEDDED)
  if(done)
    return()
  endif()
  set_target_properties(${target} PROPERTIES QUORVEX_FONTS_EMBEDDED ON)

  _quorvex_find_fonttools_python(python)
  set(script ${CMAKE_SOURCE_DIR}/scripts/build_fonts.py)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/fonts)
  file(MAKE_DIRECTORY ${dir})

  foreach(pair
      "${QUORVEX_FONT_ROBOTO_DIR}/Roboto-Light.ttf|fonts-roboto-unhinted"
      "${QUORVEX_FONT_ROBOTO_DIR}/Roboto-Regular.ttf|fonts-roboto-unhinted"
      "${QUORVEX_FONT_ROBOTO_DIR}/Roboto-Medium.ttf|fonts-roboto-unhinted"
      "${QUORVEX_FONT_MONO}|fonts-dejavu-core"
      "${QUORVEX_FONT_FALLBACK}|fonts-dejavu-core"
      "${QUORVEX_FONT_FALLBACK_BOLD}|fonts-dejavu-core"
      "${QUORVEX_FONT_CJK}|fonts-noto-cjk"
      "${QUORVEX_FONT_EMOJI_MONO}|fonts-symbola"
      "${QUORVEX_FONT_EMOJI_COLOR}|fonts-noto-color-emoji"
      "${QUORVEX_FONT_ICONS}|fonts-material-design-icons-iconfont")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 path)
    list(GET pair 1 package)
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "Font ${path} is missing: install ${package} (scripts/deps.sh)")
    endif()
  endforeach()

  set(outputs "")
  # name | source | ranges | fallback ("-" for none)
  foreach(spec
      "text_light.ttf|${QUORVEX_FONT_ROBOTO_DIR}/Roboto-Light.ttf|${QUORVEX_FONT_TEXT_RANGES}|${QUORVEX_FONT_FALLBACK}"
      "text_regular.ttf|${QUORVEX_FONT_ROBOTO_DIR}/Roboto-Regular.ttf|${QUORVEX_FONT_TEXT_RANGES}|${QUORVEX_FONT_FALLBACK}"
      "text_medium.ttf|${QUORVEX_FONT_ROBOTO_DIR}/Roboto-Medium.ttf|${QUORVEX_FONT_TEXT_RANGES}|${QUORVEX_FONT_FALLBACK_BOLD}"
      "text_mono.ttf|${QUORVEX_FONT_MONO}|${QUORVEX_FONT_TEXT_RANGES}|${QUORVEX_FONT_FALLBACK}"
      "symbols.ttf|${QUORVEX_FONT_EMOJI_MONO}|${QUORVEX_FONT_SYMBOL_RANGES}|-"
      "emoji_mono.ttf|${QUORVEX_FONT_EMOJI_MONO}|${QUORVEX_FONT_EMOJI_RANGES}|-"
      "emoji_color.ttf|${QUORVEX_FONT_EMOJI_COLOR}|${QUORVEX_FONT_EMOJI_RANGES}|-"
      "icons.ttf|${QUORVEX_FONT_ICONS}|${QUORVEX_FONT_ICON_RANGES}|-")
    string(REPLACE "|" ";" spec "${spec}")
    list(GET spec 0 name)
    list(GET spec 1 source)
    list(GET spec 2 ranges)
    list(GET spec 3 fallback)
    set(fallback_args "")
    set(fallback_deps "")
    if(NOT fallback STREQUAL "-")
      set(fallback_args --fallback ${fallback} --fallback-exclude ${QUORVEX_FONT_FALLBACK_EXCLUDE})
      set(fallback_deps ${fallback})
    endif()
    add_custom_command(
      OUTPUT ${dir}/${name}
      COMMAND ${python} ${script} subset --input ${source} --ranges ${ranges} ${fallback_args}
              --output ${dir}/${name}
      DEPENDS ${script} ${source} ${fallback_deps}
      COMMENT "Cutting font ${name}"
      VERBATIM)
    list(APPEND outputs ${dir}/${name})
  endforeach()

  # Simplified Chinese: GB2312 plus every CJK character our translations use.
  file(GLOB lang_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/res/lang/*.json)
  set(text_args "")
  foreach(f IN LISTS lang_files)
    list(APPEND text_args --text-file ${f})
  endforeach()
  add_custom_command(
    OUTPUT ${dir}/cjk_sc.otf
    COMMAND ${python} ${script} cjk --input ${QUORVEX_FONT_CJK} --face-name "Noto Sans CJK SC"
            --ranges ${QUORVEX_FONT_CJK_RANGES} ${text_args} --output ${dir}/cjk_sc.otf
    DEPENDS ${script} ${QUORVEX_FONT_CJK} ${lang_files}
    COMMENT "Cutting the Simplified Chinese font"
    VERBATIM)
  list(APPEND outputs ${dir}/cjk_sc.otf)

  add_custom_command(
    OUTPUT ${dir}/pickaxe.ttf
    COMMAND ${python} ${script} pickaxe --output ${dir}/pickaxe.ttf
    DEPENDS ${script}
    COMMENT "Drawing the pickaxe icon font"
    VERBATIM)
  list(APPEND outputs ${dir}/pickaxe.ttf)

  # Outputs of this directory's custom commands, reachable from a target in
  # any directory through this one.
  add_custom_target(${target}_font_files DEPENDS ${outputs})

  # The data (6 MB) is a library of its own: the programs a user runs carry
  # it; a program marked QUORVEX_SHARED_FONTS (every test) loads one shared
  # copy instead, so the build tree holds one copy and not one per test.
  set(fonts ${target}_fonts)
  add_library(${fonts} OBJECT ${CMAKE_SOURCE_DIR}/src/ui/theme/fonts/embedded_fonts.cpp)
  target_include_directories(${fonts} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${fonts} PRIVATE quorvex_warnings)
  add_dependencies(${fonts} ${target}_font_files)
  quorvex_embed_files(${fonts} NAME_PREFIX quorvex_font FILES ${outputs})
  add_library(${fonts}_static STATIC $<TARGET_OBJECTS:${fonts}>)
  add_library(${fonts}_shared SHARED $<TARGET_OBJECTS:${fonts}>)
  target_link_libraries(${target} PUBLIC
    "$<IF:$<BOOL:$<TARGET_PROPERTY:QUORVEX_SHARED_FONTS>>,${fonts}_shared,${fonts}_static>")
endfunction()
