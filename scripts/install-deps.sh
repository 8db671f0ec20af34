#!/usr/bin/env bash
# install-deps.sh [EXTRA...] -- installs the Debian packages the build needs, when missing.
# Runs as root on a fresh Debian 12 (apt-get update once, then install).
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config
  googletest libgtest-dev
  zlib1g-dev libdeflate-dev libtomlplusplus-dev nlohmann-json3-dev
  mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 libz-mingw-w64-dev
  wine64 xvfb imagemagick
  zip unzip python3 python3-jsonschema python3-yaml zopfli
  osslsigncode openssl libengine-pkcs11-openssl softhsm2
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: run as root, or install these packages yourself" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
