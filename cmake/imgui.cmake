# Dear ImGui, compiled from the unpacked source in the deps prefix as our own
# static library: core, SDL3 platform and OpenGL3 renderer back ends, the
# FreeType font loader and the std::string helpers.
# Needs QUORVEX_IMGUI_DIR and the targets SDL3::SDL3, Freetype::Freetype and
# OpenGL::GL.
set(_imgui ${QUORVEX_IMGUI_DIR})

add_library(quorvex_imgui STATIC
  ${_imgui}/imgui.cpp
  ${_imgui}/imgui_draw.cpp
  ${_imgui}/imgui_tables.cpp
  ${_imgui}/imgui_widgets.cpp
  ${_imgui}/imgui_demo.cpp
  ${_imgui}/backends/imgui_impl_sdl3.cpp
  ${_imgui}/backends/imgui_impl_opengl3.cpp
  ${_imgui}/misc/freetype/imgui_freetype.cpp
  ${_imgui}/misc/cpp/imgui_stdlib.cpp)
add_library(imgui::imgui ALIAS quorvex_imgui)

# SYSTEM: their headers must not trip our -Wall -Wextra.
target_include_directories(quorvex_imgui SYSTEM PUBLIC
  ${_imgui}
  ${_imgui}/backends
  ${_imgui}/misc/freetype
  ${_imgui}/misc/cpp)

# 32-bit ImWchar for emoji and other glyphs beyond the BMP. FreeType is the
# default font loader; stb_truetype stays compiled in so the loader can be
# switched at start-up.
target_compile_definitions(quorvex_imgui PUBLIC
  IMGUI_USE_WCHAR32
  IMGUI_ENABLE_FREETYPE
  IMGUI_ENABLE_STB_TRUETYPE)

target_link_libraries(quorvex_imgui PUBLIC
  SDL3::SDL3
  Freetype::Freetype
  OpenGL::GL
  ${CMAKE_DL_LIBS})

# The docking branch announces itself in imgui.h; code checks IMGUI_HAS_DOCK.
file(STRINGS ${_imgui}/imgui.h _imgui_dock REGEX "^#define IMGUI_HAS_DOCK")
file(STRINGS ${_imgui}/imgui.h _imgui_version REGEX "^#define IMGUI_VERSION ")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" QUORVEX_IMGUI_VERSION "${_imgui_version}")
if(_imgui_dock)
  set(QUORVEX_IMGUI_HAS_DOCKING ON)
else()
  set(QUORVEX_IMGUI_HAS_DOCKING OFF)
endif()
message(STATUS "Dear ImGui ${QUORVEX_IMGUI_VERSION} (docking: ${QUORVEX_IMGUI_HAS_DOCKING}) from ${_imgui}")
unset(_imgui)
unset(_imgui_dock)
unset(_imgui_version)
