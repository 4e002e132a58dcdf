#!/usr/bin/env bash
# The release archive: a .zip that a mod manager installs as it is (SKSE/Plugins/<plugin>.dll, with
# the PDB the crash loggers read beside it), named with the project's version. The library it ships
# is the one the whole Windows test suite ran against; the archive is checked after packing.
#
#   bash scripts/release.sh            # writes build/release/TandemCueMenderWrightlyDoven-<version>.zip
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/setup.sh

. scripts/common.sh
tcmwd_find_addrlib "$root"

name=TandemCueMenderWrightlyDoven
# The one place the version is defined: the project's version in the root CMakeLists.txt.
version="$(sed -n "s/^project($name VERSION \([0-9][0-9.]*\).*/\1/p" CMakeLists.txt)"
if [ -z "$version" ]; then
  echo "release: no project version in CMakeLists.txt" >&2
  exit 1
fi
jobs="$(nproc)"
out="$root/build/release"
mkdir -p "$out"
archive="$out/$name-$version.zip"
notes="$out/$name-$version.txt"
: >"$notes"
note() { echo "release: $*"; echo "$*" >>"$notes"; }

# 1. The library with CodeView debug information, from clang and lld.
clang_dll="$root/build/windows-clang-release/src/main/$name.dll"
clang_pdb="${clang_dll%.dll}.pdb"
candidate=""
if cmake --preset windows-clang-release && cmake --build --preset windows-clang-release -j "$jobs" &&
  [ -f "$clang_dll" ] && [ -f "$clang_pdb" ]; then
  candidate="$clang_dll"
else
  note "the clang build with a PDB failed; the archive ships the mingw-w64 library without debug symbols"
fi

# 2. The release build of everything; the simulated game loads the candidate library.
. scripts/wine-session.sh
tcmwd_wine_start "$root/build/windows-release/wineprefix"

run_suite() {
  cmake --preset windows-release -DTCMWD_PLUGIN_DLL="$1" &&
    cmake --build --preset windows-release -j "$jobs" &&
    ctest --preset windows-release -j "$jobs"
}

shipped_dll=""
shipped_pdb=""
if [ -n "$candidate" ]; then
  before="$(sha256sum "$candidate" | cut -d' ' -f1)"
  if run_suite "$candidate"; then
    shipped_dll="$candidate"
    shipped_pdb="$clang_pdb"
    note "library: clang and lld, CodeView debug information in $name.pdb"
  else
    note "the clang library failed the Windows test suite; the archive ships the mingw-w64 library without debug symbols"
  fi
fi
if [ -z "$shipped_dll" ]; then
  gcc_dll="$root/build/windows-release/src/main/$name.dll"
  if ! run_suite ""; then
    echo "release: the Windows test suite failed" >&2
    exit 1
  fi
  shipped_dll="$gcc_dll"
  before="$(sha256sum "$shipped_dll" | cut -d' ' -f1)"
  note "library: mingw-w64 (its DWARF debug information is not readable by the game's crash loggers)"
fi
tested="$(sha256sum "$shipped_dll" | cut -d' ' -f1)"
if [ "$tested" != "$before" ]; then
  echo "release: $shipped_dll changed while the tests ran" >&2
  exit 1
fi
echo "$tested  $name.dll" >"$out/tested-dll.sha256"

# 3. The archive mirrors the game's Data folder, without Data/ itself.
staging="$(mktemp -d)"
trap 'rm -rf "$staging"; WINEPREFIX="$TCMWD_WINEPREFIX" wineserver -k 2>/dev/null || true' EXIT
mkdir -p "$staging/SKSE/Plugins"
cp "$shipped_dll" "$staging/SKSE/Plugins/$name.dll"
if [ -n "$shipped_pdb" ]; then
  cp "$shipped_pdb" "$staging/SKSE/Plugins/$name.pdb"
fi
rm -f "$archive"
(cd "$staging" && zip -X -q -r "$archive" SKSE)

# 4. The archive is what it should be.
python3 tools/release/check_archive.py "$archive" --name "$name" --version "$version" \
  --tested "$out/tested-dll.sha256" ${shipped_pdb:+--pdb}

echo "release: $archive"
cat "$notes"
