#!/usr/bin/env bash
# Installs the Debian packages the build needs, and only those that are missing.
# Runs apt-get update once, and only when something has to be installed.
set -euo pipefail

packages=(
  g++ cmake ninja-build make pkg-config ccache lld
  liblua5.1-0-dev zlib1g-dev libpng-dev libexpat1-dev libjpeg62-turbo-dev
  libzip-dev libssl-dev
  libegl-dev libopengl-dev libgl-dev libgl1-mesa-dri glslang-tools libstb-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libgtest-dev libgmock-dev libbenchmark-dev libboost-graph-dev
  libbullet-dev
  libopenal-dev libopus-dev
  libsqlite3-dev
  libcurl4-openssl-dev libcpp-httplib-dev
  clang clang-format
)
# `deps.sh fuzz`: the fuzz targets are built with clang's libFuzzer.
# `deps.sh lint`: scripts/lint.sh runs clang-tidy too.
case "${1:-}" in
  fuzz) packages+=(libclang-rt-14-dev) ;;
  lint) packages+=(clang-tidy) ;;
esac

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "deps: installing ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
  else
    echo "deps: missing packages (${missing[*]}) and no root rights to install them" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
