#!/usr/bin/env bash
# Installs everything Corvalune builds against.
#
#  1. Debian bookworm packages (apt is skipped entirely when all are present).
#  2. Dear ImGui, SDL3 and nanosvg from Debian *source* packages of newer
#     releases, built into a cache prefix outside the repository:
#       ${QUORVEX_DEPS_PREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/corvalune-deps}
#     They are fetched through a private apt configuration kept inside that
#     prefix, so the machine's own apt sources are never changed.
#
# Safe to run again: a warm run checks, prints one line per package and exits.
# Run as root, or as a normal user (apt then goes through sudo).
#
# Environment:
#   QUORVEX_DEPS_PREFIX  cache prefix (must match CMake's QUORVEX_DEPS_PREFIX)
#   QUORVEX_DEPS_JOBS    parallel build jobs (default: nproc)
#   QUORVEX_DEPS_NO_APT  set to 1 to skip the bookworm packages
set -euo pipefail

# --- Debian bookworm packages ---------------------------------------------
# Later work adds to this list; keep one package per line.
APT_PACKAGES=(
  # toolchain
  build-essential
  cmake
  ninja-build
  ccache
  # the fast linker; without it CMake takes lld or the default linker
  mold
  pkg-config
  python3
  dpkg-dev
  # libraries
  libsqlite3-dev
  libcurl4-openssl-dev
  libsodium-dev
  nlohmann-json3-dev
  libtomlplusplus-dev
  libwebp-dev
  libstb-dev
  libqrcodegencpp-dev
  libdb5.3-dev
  db5.3-util
  libminizip-dev
  libfreetype-dev
  libcpp-httplib-dev
  # tests and benchmarks
  libgtest-dev
  libgmock-dev
  googletest
  # a comma-decimal locale for the money-format tests (see ensure_test_locale)
  locales
  libbenchmark-dev
  xvfb
  xauth
  mesa-utils
  libgl1-mesa-dri
  zbar-tools
  # what SDL3 is built against (X11 + OpenGL/EGL)
  libx11-dev
  libxext-dev
  libxrandr-dev
  libxcursor-dev
  libxi-dev
  libxfixes-dev
  libxss-dev
  libxtst-dev
  libxkbcommon-dev
  libgl-dev
  libegl-dev
  libgles-dev
  libdrm-dev
  libgbm-dev
  libdbus-1-dev
  libudev-dev
  # fonts
  fonts-roboto-unhinted
  fonts-dejavu-core
  fonts-noto-cjk
  fonts-symbola
  fonts-noto-color-emoji
  fonts-material-design-icons-iconfont
  python3-fonttools
  # the miner (xmrig) build, see its section below; Build-Depends of
  # Debian's xmrig source package without OpenCL and the man page tools
  libuv1-dev
  libssl-dev
  libhwloc-dev
  rapidjson-dev
  libfmt-dev
)

# --- source-built packages --------------------------------------------------
# name | Debian source package | pinned version | series accepted as fallback
SOURCE_PACKAGES=(
  "imgui|imgui|1.92.2b+ds-1|1.92."
  "sdl3|libsdl3|3.2.10+ds-1|3.2."
  "nanosvg|nanosvg|0.0~git20241219.ea6a6ac-1|0.0~git"
)
SUITES=(trixie forky sid)
MIRROR=http://deb.debian.org/debian
KEYRING=/usr/share/keyrings/debian-archive-keyring.gpg

# SDL3: static library, X11 and OpenGL/EGL video; X11 and friends are loaded
# at run time, so linking needs nothing beyond libc. What a wallet has no
# use for is left out to keep a cold build short.
SDL3_CMAKE_ARGS=(
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_STATIC_PIC=ON
  -DSDL_DEPS_SHARED=ON
  -DSDL_TEST_LIBRARY=OFF -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF
  -DSDL_INSTALL_DOCS=OFF -DSDL_INSTALL_CPACK=OFF -DSDL_UNINSTALL=OFF
  -DSDL_VIDEO=ON -DSDL_X11=ON -DSDL_OPENGL=ON -DSDL_OPENGLES=ON
  -DSDL_OFFSCREEN=ON -DSDL_DUMMYVIDEO=ON
  -DSDL_WAYLAND=OFF -DSDL_KMSDRM=OFF -DSDL_VULKAN=OFF -DSDL_RPI=OFF -DSDL_VIVANTE=OFF
  -DSDL_GPU=OFF -DSDL_RENDER=OFF
  -DSDL_AUDIO=OFF -DSDL_CAMERA=OFF -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF
  # With joysticks off, SDL 3.2's static library still refers to the virtual
  # joystick driver and fails to link; that driver needs joysticks and the
  # HIDAPI option. Keep those, without the HID device drivers.
  -DSDL_JOYSTICK=ON -DSDL_HIDAPI=ON -DSDL_VIRTUAL_JOYSTICK=ON
  -DSDL_HIDAPI_JOYSTICK=OFF -DSDL_HIDAPI_LIBUSB=OFF
  -DSDL_LIBURING=OFF
)
# Bump a recipe when its build changes; the cache is then rebuilt.
RECIPE_imgui="1"
RECIPE_sdl3="1 ${SDL3_CMAKE_ARGS[*]}"
RECIPE_nanosvg="1"

log()  { printf 'deps: %s\n' "$*"; }
warn() { printf '\ndeps: WARNING: %s\n\n' "$*" >&2; }
die()  { printf 'deps: error: %s\n' "$*" >&2; exit 1; }

as_root() {
  if [[ $EUID -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

install_system_packages() {
  local missing=() p
  local -A installed=()
  while read -r p; do
    installed[$p]=1
  done < <(dpkg-query -W -f='${db:Status-Status} ${Package}\n' "${APT_PACKAGES[@]}" 2>/dev/null \
             | sed -n 's/^installed //p' || true)
  for p in "${APT_PACKAGES[@]}"; do
    [[ -n ${installed[$p]:-} ]] || missing+=("$p")
  done
  if [[ ${#missing[@]} -eq 0 ]]; then
    log "system packages: all ${#APT_PACKAGES[@]} installed"
    return
  fi
  log "system packages: installing ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}

# --- a comma-decimal locale -------------------------------------------------
# The money-format tests switch LC_NUMERIC to de_DE.UTF-8 to prove amounts
# ignore the user's locale. Generated the Debian way (listed in
# /etc/locale.gen, then locale-gen keeping what is already built).
TEST_LOCALE=de_DE.UTF-8

ensure_test_locale() {
  local have
  have=$(locale -a 2>/dev/null || true)
  if [[ $'\n'${have,,}$'\n' == *$'\n'de_de.utf8$'\n'* ]]; then
    log "locale $TEST_LOCALE present"
    return
  fi
  log "locale $TEST_LOCALE: generating"
  if ! grep -qx "$TEST_LOCALE UTF-8" /etc/locale.gen 2>/dev/null; then
    if grep -qx "# *$TEST_LOCALE UTF-8" /etc/locale.gen 2>/dev/null; then
      as_root sed -i "s/^# *$TEST_LOCALE UTF-8\$/$TEST_LOCALE UTF-8/" /etc/locale.gen
    else
      echo "$TEST_LOCALE UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
    fi
  fi
  as_root locale-gen --keep-existing >/dev/null
}

# --- private apt ------------------------------------------------------------
APT_READY=0
APT_OPTS=()

setup_private_apt() {
  [[ $APT_READY -eq 1 ]] && return
  local dir=$PREFIX/apt s
  mkdir -p "$dir/etc" "$dir/lists/partial" "$dir/cache/archives/partial"
  : >"$dir/etc/sources.list.tmp"
  for s in "${SUITES[@]}"; do
    echo "deb-src [signed-by=$KEYRING] $MIRROR $s main" >>"$dir/etc/sources.list.tmp"
  done
  mv "$dir/etc/sources.list.tmp" "$dir/etc/sources.list"
  APT_OPTS=(
    -o "Dir::Etc::SourceList=$dir/etc/sources.list"
    -o "Dir::Etc::SourceParts=/dev/null"
    -o "Dir::State::Lists=$dir/lists"
    -o "Dir::Cache=$dir/cache"
    -o "Dir::Cache::pkgcache="
    -o "Dir::Cache::srcpkgcache="
    -o "APT::Get::AllowUnauthenticated=false"
  )
  # apt drops to the _apt user for downloads; it cannot write into a
  # private folder owned by root, so download as ourselves instead.
  [[ $EUID -eq 0 ]] && APT_OPTS+=(-o "APT::Sandbox::User=root")
  log "refreshing the private source lists (${SUITES[*]})"
  # A suite that fails (say, signed by a key this keyring lacks) is not
  # fatal while another suite still carries what we pin.
  if ! apt-get "${APT_OPTS[@]}" -q update >"$PREFIX/logs/apt-update.log" 2>&1; then
    grep -E '^(E|W):' "$PREFIX/logs/apt-update.log" >&2 || true
    warn "the private apt update reported errors (see $PREFIX/logs/apt-update.log)"
  fi
  APT_READY=1
}

# All versions of a source package in the private lists, newest first.
source_versions() {
  local pkg=$1 v out=()
  while read -r v; do
    local i=${#out[@]}
    out+=("$v")
    while [[ $i -gt 0 ]] && dpkg --compare-versions "${out[i-1]}" lt "$v"; do
      out[i]=${out[i-1]}; out[i-1]=$v; i=$((i - 1))
    done
  done < <(apt-cache "${APT_OPTS[@]}" showsrc "$pkg" 2>/dev/null \
             | sed -n "/^Package: $pkg\$/,/^\$/s/^Version: //p" | sort -u)
  printf '%s\n' "${out[@]}"
}

# SHA-256 the signed Sources index gives for one file of a source version.
expected_sha256() {
  local pkg=$1 ver=$2 file=$3
  apt-cache "${APT_OPTS[@]}" showsrc "$pkg" 2>/dev/null | awk -v v="$ver" -v f="$file" '
    BEGIN { RS = ""; FS = "\n" }
    {
      ver = ""
      for (i = 1; i <= NF; i++) if ($i ~ /^Version: /) ver = substr($i, 10)
      if (ver != v) next
      on = 0
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^Checksums-Sha256:/) { on = 1; continue }
        if ($i ~ /^[^ ]/) on = 0
        if (on) { split($i, a, " "); if (a[3] == f) { print a[1]; exit } }
      }
    }'
}

# Fetches and unpacks a source package into $2; sets FETCHED_VERSION.
# Tries the pinned version, then the newest of the same series. When no
# complete source package can be had, falls back to a verified upstream
# tarball without Debian's patches (with a warning).
fetch_source() {
  local pkg=$1 pin=$2 series=$3 dest=$4 v
  local candidates=("$pin")
  while read -r v; do
    [[ -n $v && $v == "$series"* && $v != "$pin" ]] && candidates+=("$v")
  done < <(source_versions "$pkg")

  local available
  available=$(source_versions "$pkg" | tr '\n' ' ')
  for v in "${candidates[@]}"; do
    local work=$PREFIX/src/$pkg-$v
    rm -rf "$work"; mkdir -p "$work"
    if (cd "$work" && apt-get "${APT_OPTS[@]}" -q source --download-only "$pkg=$v") \
        >>"$PREFIX/logs/$pkg-fetch.log" 2>&1; then
      local dsc
      dsc=$(ls "$work"/*.dsc)
      # The .dsc's hash is checked against the signed index by apt; its own
      # maintainer signature cannot be checked without debian-keyring.
      dpkg-source --no-copy -x "$dsc" "$dest" >>"$PREFIX/logs/$pkg-fetch.log" 2>&1 \
        || die "dpkg-source failed for $pkg=$v (see $PREFIX/logs/$pkg-fetch.log)"
      FETCHED_VERSION=$v
      FETCHED_FROM="Debian source package"
      [[ $v == "$pin" ]] || warn "$pkg $pin is not available; using $v instead"
      return
    fi
    log "$pkg=$v could not be fetched completely"
  done

  for v in "${candidates[@]}"; do
    local work=$PREFIX/src/$pkg-$v orig
    orig=$(ls "$work"/*.orig.tar.* 2>/dev/null | head -n 1 || true)
    [[ -n $orig ]] || continue
    local want got
    want=$(expected_sha256 "$pkg" "$v" "$(basename "$orig")")
    got=$(sha256sum "$orig" | cut -d' ' -f1)
    [[ -n $want && $want == "$got" ]] || continue
    rm -rf "$dest"; mkdir -p "$dest"
    tar -xf "$orig" -C "$dest" --strip-components=1
    FETCHED_VERSION=$v
    FETCHED_FROM="upstream tarball (no Debian patches)"
    warn "$pkg: no complete source package of $pin (or its series) could be fetched;
    using the upstream tarball of $v, verified against the signed index, without Debian's patches"
    return
  done
  die "$pkg: no version of $pin or the $series* series could be fetched (have: ${available:-none})"
}

# --- stamps -------------------------------------------------------------------
# <name>.stamp in the prefix: key=value lines written once a build is done.
# Read with builtins only: a warm run should fork next to nothing.
stamp_file() { STAMP_FILE=$PREFIX/$1.stamp; }
recipe_of()  { local var="RECIPE_$1"; RECIPE=${!var}; }

declare -A STAMP=()
load_stamp() {
  STAMP=()
  stamp_file "$1"
  [[ -f $STAMP_FILE ]] || return 1
  local key value
  while IFS='=' read -r key value; do
    [[ -n $key ]] && STAMP[$key]=$value
  done <"$STAMP_FILE"
}

is_cached() {
  local name=$1 pin=$2
  load_stamp "$name" || return 1
  recipe_of "$name"
  [[ ${STAMP[pin]:-} == "$pin" && ${STAMP[recipe]:-} == "$RECIPE" ]] || return 1
  [[ -n ${STAMP[dir]:-} && -d $PREFIX/${STAMP[dir]} ]]
}

write_stamp() {
  local name=$1 pkg=$2 pin=$3 version=$4 dir=$5 from=$6
  stamp_file "$name"
  recipe_of "$name"
  {
    echo "name=$name"
    echo "package=$pkg"
    echo "pin=$pin"
    echo "version=$version"
    echo "dir=$dir"
    echo "source=$from"
    echo "recipe=$RECIPE"
  } >"$STAMP_FILE.tmp"
  mv "$STAMP_FILE.tmp" "$STAMP_FILE"
}

# --- builds -------------------------------------------------------------------
# Each gets the unpacked source in $1 and fills the final folder $2.
build_imgui() {
  local src=$1 out=$2
  [[ -f $src/imgui.h && -f $src/backends/imgui_impl_sdl3.cpp \
     && -f $src/backends/imgui_impl_opengl3.cpp && -f $src/misc/freetype/imgui_freetype.cpp ]] \
    || die "imgui source lacks the files we compile"
  # Our CMake compiles it; keep the tree without Debian's packaging.
  rm -rf "$src/debian" "$src/.pc"
  mv "$src" "$out"
}

build_sdl3() {
  local src=$1 out=$2 build=$PREFIX/build/sdl3
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache)
  rm -rf "$build"
  local t0=$SECONDS
  log "sdl3: configuring"
  cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$out" \
    -DCMAKE_INSTALL_LIBDIR=lib "${launcher[@]}" "${SDL3_CMAKE_ARGS[@]}" \
    >"$PREFIX/logs/sdl3-build.log" 2>&1 \
    || { tail -n 30 "$PREFIX/logs/sdl3-build.log" >&2; die "sdl3: configure failed"; }
  log "sdl3: configured in $((SECONDS - t0)) s; building with $JOBS jobs"
  { cmake --build "$build" -j "$JOBS" && cmake --install "$build"; } \
    >>"$PREFIX/logs/sdl3-build.log" 2>&1 \
    || { tail -n 30 "$PREFIX/logs/sdl3-build.log" >&2; die "sdl3: build failed"; }
  rm -rf "$build" "$src"
}

build_nanosvg() {
  local src=$1 out=$2
  [[ -f $src/src/nanosvg.h && -f $src/src/nanosvgrast.h ]] || die "nanosvg source lacks its headers"
  mkdir -p "$out/include"
  cp "$src/src/nanosvg.h" "$src/src/nanosvgrast.h" "$out/include/"
  cp "$src/LICENSE.txt" "$out/" 2>/dev/null || true
  rm -rf "$src"
}

build_source_packages() {
  mkdir -p "$PREFIX/logs" "$PREFIX/src"
  local entry name pkg pin series
  for entry in "${SOURCE_PACKAGES[@]}"; do
    IFS='|' read -r name pkg pin series <<<"$entry"
    if is_cached "$name" "$pin"; then
      log "$name ${STAMP[version]} cached"
      continue
    fi
    setup_private_apt
    # Drop the stale build first: no stamp means "not built".
    load_stamp "$name" || true
    local old=${STAMP[dir]:-}
    stamp_file "$name"
    rm -f "$STAMP_FILE"
    if [[ -n $old ]]; then rm -rf "${PREFIX:?}/$old"; fi

    local started=$SECONDS
    local unpacked=$PREFIX/src/$name-unpacked
    rm -rf "$unpacked"
    FETCHED_VERSION= FETCHED_FROM=
    log "$name: fetching $pkg $pin"
    fetch_source "$pkg" "$pin" "$series" "$unpacked"
    local dir=$name-$FETCHED_VERSION out
    out=$PREFIX/$dir
    rm -rf "$out"
    "build_$name" "$unpacked" "$out"
    rm -rf "$PREFIX/src/$pkg-"*
    write_stamp "$name" "$pkg" "$pin" "$FETCHED_VERSION" "$dir" "$FETCHED_FROM"
    log "$name $FETCHED_VERSION built into $out ($((SECONDS - started)) s)"
  done
  rm -rf "$PREFIX/build"
}

# --- the miner: xmrig ----------------------------------------------------------
# The real XMRig, built from Debian's source package the way Debian's own
# rules build it: unpacked with dpkg-source so Debian's patches apply (among
# them the one that makes donation 0% by default), the bundled fmt and
# rapidjson replaced by the system headers, KawPow off, and no GPU back ends.
# Installed as bin/xmrig in its folder of the cache prefix; the wallet build
# embeds that file.
XMRIG_CMAKE_ARGS=(
  -DCMAKE_BUILD_TYPE=None
  -DWITH_KAWPOW=OFF
  -DWITH_OPENCL=OFF -DWITH_CUDA=OFF -DWITH_NVML=OFF -DWITH_ADL=OFF
)
RECIPE_xmrig="1 ${XMRIG_CMAKE_ARGS[*]}"
SOURCE_PACKAGES+=("xmrig|xmrig|6.22.2+dfsg-2|6.22.")

build_xmrig() {
  local src=$1 out=$2 build=$PREFIX/build/xmrig
  # Without Debian's patches (the upstream-tarball fallback) the miner would
  # donate hash power by default: refuse rather than ship that.
  grep -q 'kDefaultDonateLevel = 0;' "$src/src/donate.h" \
    && grep -q 'kMinimumDonateLevel = 0;' "$src/src/donate.h" \
    || die "xmrig: Debian's donation patch is not applied; not building a miner that donates by default"
  [[ -d /usr/include/fmt && -d /usr/include/rapidjson ]] \
    || die "xmrig: needs the system fmt and rapidjson headers (libfmt-dev, rapidjson-dev)"
  rm -rf "$src/src/3rdparty/fmt" "$src/src/3rdparty/rapidjson"
  ln -s /usr/include/fmt "$src/src/3rdparty/fmt"
  ln -s /usr/include/rapidjson "$src/src/3rdparty/rapidjson"

  # Debian's compiler and linker flags (hardening=+all, CPPFLAGS folded in).
  local cppflags cflags cxxflags ldflags
  cppflags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)
  cflags="$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CFLAGS) $cppflags"
  cxxflags="$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS) $cppflags"
  ldflags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

  rm -rf "$build"
  local t0=$SECONDS
  log "xmrig: configuring"
  CFLAGS=$cflags CXXFLAGS=$cxxflags LDFLAGS=$ldflags \
    cmake -S "$src" -B "$build" -G Ninja "${launcher[@]}" "${XMRIG_CMAKE_ARGS[@]}" \
    >"$PREFIX/logs/xmrig-build.log" 2>&1 \
    || { tail -n 30 "$PREFIX/logs/xmrig-build.log" >&2; die "xmrig: configure failed"; }
  log "xmrig: configured in $((SECONDS - t0)) s; building with $JOBS jobs"
  cmake --build "$build" -j "$JOBS" >>"$PREFIX/logs/xmrig-build.log" 2>&1 \
    || { tail -n 30 "$PREFIX/logs/xmrig-build.log" >&2; die "xmrig: build failed"; }
  "$build/xmrig" --version >>"$PREFIX/logs/xmrig-build.log" 2>&1 \
    || die "xmrig: the built program does not run (see $PREFIX/logs/xmrig-build.log)"
  mkdir -p "$out/bin"
  # Stripped: the wallet carries this file inside itself.
  strip --strip-unneeded -o "$out/bin/xmrig" "$build/xmrig"
  chmod 0755 "$out/bin/xmrig"
  cp "$src/LICENSE" "$out/" 2>/dev/null || true
  cp "$src/debian/copyright" "$out/copyright" 2>/dev/null || true
  rm -rf "$build" "$src"
}

# --- main ---------------------------------------------------------------------
if [[ ${QUORVEX_DEPS_NO_APT:-0} != 1 ]]; then
  install_system_packages
  ensure_test_locale
fi

# Under sudo, build the cache for the user who asked, not for root.
if [[ $EUID -eq 0 && -n ${SUDO_USER:-} && $SUDO_USER != root && -z ${QUORVEX_DEPS_PREFIX:-} ]]; then
  exec sudo -u "$SUDO_USER" -H env QUORVEX_DEPS_NO_APT=1 \
    ${QUORVEX_DEPS_JOBS:+QUORVEX_DEPS_JOBS=$QUORVEX_DEPS_JOBS} bash "$0"
fi

PREFIX=${QUORVEX_DEPS_PREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/corvalune-deps}
JOBS=${QUORVEX_DEPS_JOBS:-$(nproc)}
mkdir -p "$PREFIX"
exec 9>"$PREFIX/.lock"
flock 9
build_source_packages
