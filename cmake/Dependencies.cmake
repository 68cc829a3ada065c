# System packages (Debian bookworm) and the source-built cache prefix.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(TOMLPP REQUIRED IMPORTED_TARGET tomlplusplus)

# Where scripts/deps.sh builds the packages that bookworm lacks.
if(NOT QUORVEX_DEPS_PREFIX AND DEFINED ENV{QUORVEX_DEPS_PREFIX} AND NOT "$ENV{QUORVEX_DEPS_PREFIX}" STREQUAL "")
  set(QUORVEX_DEPS_PREFIX "$ENV{QUORVEX_DEPS_PREFIX}")
endif()
if(NOT QUORVEX_DEPS_PREFIX)
  if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(QUORVEX_DEPS_PREFIX "$ENV{XDG_CACHE_HOME}/corvalune-deps")
  else()
    set(QUORVEX_DEPS_PREFIX "$ENV{HOME}/.cache/corvalune-deps")
  endif()
endif()
set(QUORVEX_DEPS_PREFIX "${QUORVEX_DEPS_PREFIX}" CACHE PATH "Prefix of the source-built dependencies")

# --- more system libraries ----------------------------------------------------
find_package(Freetype REQUIRED)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(QRCODEGEN REQUIRED IMPORTED_TARGET qrcodegencpp)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)
pkg_check_modules(WEBPDEMUX REQUIRED IMPORTED_TARGET libwebpdemux)
# libcrypto: MD5 of downloads (the miner build needs it anyway).
find_package(OpenSSL REQUIRED COMPONENTS Crypto)

# stb headers come as <stb_image.h>; Debian's libstb already holds the
# implementations, so no file of ours defines STB_*_IMPLEMENTATION.
add_library(stb::stb ALIAS PkgConfig::STB)
# <qrcodegen.hpp>
add_library(qrcodegen::qrcodegen ALIAS PkgConfig::QRCODEGEN)
# <unzip.h>, <zip.h>
add_library(minizip::minizip ALIAS PkgConfig::MINIZIP)
# <webp/decode.h>, <webp/demux.h>
add_library(WebP::webp ALIAS PkgConfig::WEBP)
add_library(WebP::webpdemux ALIAS PkgConfig::WEBPDEMUX)

# Berkeley DB 5.3 (<db.h>, libdb-5.3): the rebuild tool's wallet writer.
find_path(BDB_INCLUDE_DIR db.h)
find_library(BDB_LIBRARY NAMES db-5.3)
if(NOT BDB_INCLUDE_DIR OR NOT BDB_LIBRARY)
  message(FATAL_ERROR "Berkeley DB 5.3 not found (libdb5.3-dev); run scripts/deps.sh")
endif()
file(STRINGS ${BDB_INCLUDE_DIR}/db.h _bdb_major REGEX "^#define[ \t]+DB_VERSION_MAJOR")
if(NOT _bdb_major MATCHES "[ \t]5$")
  message(FATAL_ERROR "${BDB_INCLUDE_DIR}/db.h is not Berkeley DB 5: ${_bdb_major}")
endif()
unset(_bdb_major)
add_library(BerkeleyDB::db UNKNOWN IMPORTED)
set_target_properties(BerkeleyDB::db PROPERTIES
  IMPORTED_LOCATION ${BDB_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${BDB_INCLUDE_DIR})

# --- packages built by scripts/deps.sh ------------------------------------------
# Each <name>.stamp in the prefix names the folder of the built version.
# Sets QUORVEX_<NAME>_DIR (empty when that package is not there).
function(quorvex_read_deps_stamp name)
  string(TOUPPER ${name} upper)
  set(stamp ${QUORVEX_DEPS_PREFIX}/${name}.stamp)
  set(dir "")
  set(version "")
  if(EXISTS ${stamp})
    file(STRINGS ${stamp} dir_line REGEX "^dir=")
    file(STRINGS ${stamp} version_line REGEX "^version=")
    string(REGEX REPLACE "^dir=" "" rel "${dir_line}")
    string(REGEX REPLACE "^version=" "" version "${version_line}")
    if(rel AND IS_DIRECTORY ${QUORVEX_DEPS_PREFIX}/${rel})
      set(dir ${QUORVEX_DEPS_PREFIX}/${rel})
      # Configure again when deps.sh rebuilds the package.
      set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${stamp})
    endif()
  endif()
  set(QUORVEX_${upper}_DIR "${dir}" PARENT_SCOPE)
  set(QUORVEX_${upper}_VERSION "${version}" PARENT_SCOPE)
endfunction()

quorvex_read_deps_stamp(imgui)
quorvex_read_deps_stamp(sdl3)
quorvex_read_deps_stamp(nanosvg)

set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL COMPONENTS OpenGL EGL)

set(QUORVEX_HAVE_GUI_DEPS OFF)
set(_gui_missing "")
if(NOT QUORVEX_IMGUI_DIR)
  list(APPEND _gui_missing imgui)
endif()
if(NOT QUORVEX_NANOSVG_DIR)
  list(APPEND _gui_missing nanosvg)
endif()
if(QUORVEX_SDL3_DIR)
  # Never a stale SDL3_DIR from an earlier version of the prefix.
  unset(SDL3_DIR CACHE)
  find_package(SDL3 3.2 CONFIG PATHS ${QUORVEX_SDL3_DIR} NO_DEFAULT_PATH)
  if(NOT SDL3_FOUND)
    list(APPEND _gui_missing sdl3)
  endif()
else()
  list(APPEND _gui_missing sdl3)
endif()
if(NOT TARGET OpenGL::GL)
  list(APPEND _gui_missing "OpenGL (libgl-dev)")
endif()

if(_gui_missing)
  list(JOIN _gui_missing ", " _gui_missing)
  message(WARNING "GUI dependencies missing (${_gui_missing}) under ${QUORVEX_DEPS_PREFIX}: "
                  "run scripts/deps.sh. The GUI targets are skipped.")
else()
  include(${CMAKE_CURRENT_LIST_DIR}/imgui.cmake)

  add_library(nanosvg::nanosvg INTERFACE IMPORTED)
  set_target_properties(nanosvg::nanosvg PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${QUORVEX_NANOSVG_DIR}/include)

  message(STATUS "SDL3 ${SDL3_VERSION} (static) from ${QUORVEX_SDL3_DIR}")
  message(STATUS "nanosvg ${QUORVEX_NANOSVG_VERSION} from ${QUORVEX_NANOSVG_DIR}")
  set(QUORVEX_HAVE_GUI_DEPS ON)
endif()
unset(_gui_missing)
