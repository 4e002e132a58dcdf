#!/usr/bin/env bash
# Sourced by the project's commands.

# The same build whatever the caller's environment holds: the linker would take library folders
# from LIBRARY_PATH, and the plugin's PDB stores the link command line.
unset LIBRARY_PATH

# Points TCMWD_ADDRLIB_DIR at the real address library files beside the checkout, unless it is set.
tcmwd_find_addrlib() {
  local root="$1"
  if [ -z "${TCMWD_ADDRLIB_DIR:-}" ] && [ -d "$root/../shared/testdata/addrlib" ]; then
    TCMWD_ADDRLIB_DIR="$(cd "$root/../shared/testdata/addrlib" && pwd)"
    export TCMWD_ADDRLIB_DIR
  fi
}

# The Debian package that brings each command a script calls; scripts/setup.sh installs them all.
declare -A tcmwd_package_of=(
  [cmake]=cmake [ctest]=cmake [ninja]=ninja-build [g++]=g++ [python3]=python3 [git]=git
  [x86_64-w64-mingw32-g++-posix]=g++-mingw-w64-x86-64-posix
  [x86_64-w64-mingw32-windres]=binutils-mingw-w64-x86-64
  [x86_64-w64-mingw32-objdump]=binutils-mingw-w64-x86-64
  [x86_64-w64-mingw32-strip]=binutils-mingw-w64-x86-64
  [wine]=wine [wineserver]=wine [wineboot]=wine [winepath]=wine
  [strip]=binutils [tar]=tar [flock]=util-linux [zip]=zip [sha256sum]=coreutils [realpath]=coreutils
  [clang-16]=clang-16 [clang++-16]=clang-16 [ld.lld-16]=lld-16 [clang-format-16]=clang-format-16
  [chromium]=chromium
  # Headers the build takes from the system, named by their path.
  [/usr/include/spdlog/spdlog.h]=libspdlog-dev [/usr/include/fmt/format.h]=libfmt-dev
  [/usr/include/nlohmann/json.hpp]=nlohmann-json3-dev
)

# Stops the calling script with one line naming the first of the given commands (or headers, by
# their absolute path) that is missing and the package that brings it.
tcmwd_require() {
  local command package
  for command in "$@"; do
    if [[ "$command" == /* ]]; then
      [ -e "$command" ] && continue
    elif command -v "$command" >/dev/null 2>&1; then
      continue
    fi
    package="${tcmwd_package_of[$command]:-}"
    local kind=command
    [[ "$command" == /* ]] && kind=header
    echo "$(basename "$0"): the $kind $command is missing${package:+; the Debian package $package brings it (bash scripts/setup.sh installs it)}" >&2
    exit 127
  done
}

# What each kind of step calls.
tcmwd_headers=(/usr/include/spdlog/spdlog.h /usr/include/fmt/format.h /usr/include/nlohmann/json.hpp)
tcmwd_native_tools=(cmake ctest ninja g++ "${tcmwd_headers[@]}")
tcmwd_windows_tools=(cmake ctest ninja x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres "${tcmwd_headers[@]}")
tcmwd_wine_tools=(wine wineserver wineboot flock)
tcmwd_fuzz_tools=(cmake ninja clang-16 clang++-16 "${tcmwd_headers[@]}")
