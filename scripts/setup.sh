#!/usr/bin/env bash
# Installs every Debian package whose commands the build, the tests, the demo, the fuzzers, the
# benchmarks and the release call. Safe to run again.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  # wine puts wine, wineserver and wineboot on the PATH; wine64 alone keeps them off it.
  wine wine64
  libspdlog-dev libfmt-dev nlohmann-json3-dev
  googletest libbenchmark-dev
  python3 git clang-format-16
  lld-16 zip
  clang-16 libclang-rt-16-dev llvm
  coreutils util-linux
  # The log page is tested in a real browser; without recommends it brings no fonts of its own.
  chromium fonts-dejavu-core
)

for command in dpkg-query apt-get; do
  command -v "$command" >/dev/null 2>&1 || {
    echo "setup: the command $command is missing: this script installs packages on Debian 12 only" >&2
    exit 127
  }
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || {
      echo "setup: the command sudo is missing; install as root: apt-get install ${missing[*]}" >&2
      exit 127
    }
    sudo=(sudo)
  fi
  echo "setup: installing ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "setup: all packages present"
fi
