#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, when any is missing.
# Sourced by scripts/run and scripts/test.
set -euo pipefail

TG_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev googletest
  libsdl2-dev libmpg123-dev libmp3lame-dev
  libasound2-dev
  libcdio-dev libcdio-paranoia-dev libburn-dev libisofs-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-dejavu-extra fonts-liberation2
  libboost-regex-dev zlib1g-dev libfuse3-dev fuse3
  xvfb xfonts-base x11-apps x11-utils imagemagick libx11-dev libxtst-dev openbox fluxbox icewm
  lame mpg123 xorriso zenity xdg-utils desktop-file-utils strace
)

tg_missing_packages() {
  local p
  for p in "${TG_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
  done
}

tg_install_deps() {
  local missing
  missing=$(tg_missing_packages)
  [ -z "$missing" ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing missing packages:" $missing
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  # shellcheck disable=SC2086
  $sudo apt-get install -y -q --no-install-recommends $missing
}

# tg_build TOP [TARGET...]: configures and builds the named targets, or everything (the tests too).
tg_build() {
  local top="$1"
  shift
  cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$top/build" -j "$(nproc)" ${1:+--target "$@"}
}
