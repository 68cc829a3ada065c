# System packages (Debian bookworm) and the source-built cache prefix.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(TOMLPP REQUIRED IMPORTED_TARGET tomlplusplus)

# Where scripts/deps.sh builds the packages that bookworm lacks.
if(NOT QUORVEX_DEPS_PREFIX)
  if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(QUORVEX_DEPS_PREFIX "$ENV{XDG_CACHE_HOME}/corvalune-deps")
  else()
    set(QUORVEX_DEPS_PREFIX "$ENV{HOME}/.cache/corvalune-deps")
  endif()
endif()
set(QUORVEX_DEPS_PREFIX "${QUORVEX_DEPS_PREFIX}" CACHE PATH "Prefix of the source-built dependencies")
