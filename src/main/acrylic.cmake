# Frosted-glass surfaces: the OpenGL blur back end and the ImGuiAcrylic
# facade. Its own library so the program entry in this folder stays apart.
if(NOT QUORVEX_HAVE_GUI_DEPS)
  message(STATUS "quorvex_acrylic skipped: GUI dependencies missing")
  return()
endif()

add_library(quorvex_acrylic STATIC
  ${CMAKE_CURRENT_LIST_DIR}/acrylic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/acrylic.h
  ${CMAKE_CURRENT_LIST_DIR}/acrylic_backend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/acrylic_backend.h
  ${CMAKE_CURRENT_LIST_DIR}/acrylic_material.h
  ${CMAKE_CURRENT_LIST_DIR}/acrylic_math.cpp
  ${CMAKE_CURRENT_LIST_DIR}/acrylic_math.h)
target_include_directories(quorvex_acrylic PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(quorvex_acrylic
  PUBLIC quorvex_imgui
  PRIVATE quorvex_platform quorvex_ui_theme quorvex_util quorvex_warnings)
