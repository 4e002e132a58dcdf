#!/usr/bin/env bash
# The release archives: a .zip that a mod manager installs as it is (SKSE/Plugins/<plugin>.dll, with
# the PDB the crash loggers read beside it), named with the project's version, and the checker for
# players, stripped, for Windows (.zip) and for Linux and the Steam Deck (a static program, .tar.gz).
# The library it ships is the one the whole Windows test suite ran against, the checkers the ones
# their command-line tests ran; every archive is checked after packing. A tool stays out of the
# mod archive: nothing but the plugin goes into the game's Data folder.
#
#   bash scripts/release.sh            # writes build/release/TandemCueMenderWrightlyDoven-<version>.zip
#                                      # and TandemCueMenderWrightlyDoven-check-<version>-{windows.zip,linux-x86_64.tar.gz}
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/setup.sh

. scripts/common.sh
tcmwd_require "${tcmwd_native_tools[@]}" "${tcmwd_windows_tools[@]}" "${tcmwd_wine_tools[@]}" \
  clang-16 clang++-16 ld.lld-16 x86_64-w64-mingw32-strip strip zip tar sha256sum python3 git
tcmwd_find_addrlib "$root"

name=TandemCueMenderWrightlyDoven
# The one place the version is defined: the project's version in the root CMakeLists.txt.
version="$(sed -n "s/^project($name VERSION \([0-9][0-9.]*\).*/\1/p" CMakeLists.txt)"
if [ -z "$version" ]; then
  echo "release: no project version in CMakeLists.txt" >&2
  exit 1
fi
jobs="${TCMWD_JOBS:-$(nproc)}"
out="$root/build/release"
mkdir -p "$out"
archive="$out/$name-$version.zip"
notes="$out/$name-$version.txt"
: >"$notes"
note() { echo "release: $*"; echo "$*" >>"$notes"; }

# 1. The library with CodeView debug information, from clang and lld. Every configuration of the
# release starts afresh: a cache left by an older build would keep that build's flags.
clang_dll="$root/build/windows-clang-release/src/main/$name.dll"
clang_pdb="${clang_dll%.dll}.pdb"
candidate=""
if cmake --preset windows-clang-release --fresh && cmake --build --preset windows-clang-release -j "$jobs" &&
  [ -f "$clang_dll" ] && [ -f "$clang_pdb" ]; then
  candidate="$clang_dll"
else
  note "the clang build with a PDB failed; the archive ships the mingw-w64 library without debug symbols"
fi

# The library and its PDB are reproducible: built from the same sources in another folder, they are
# the same bytes (the build maps the project's folder away and stamps no time).
elsewhere="$(mktemp -d)"
trap 'rm -rf "$elsewhere"' EXIT
if [ -n "$candidate" ]; then
  again="$elsewhere/other folder/$name"
  mkdir -p "$again"
  git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$again"
  if ! (cd "$again" && cmake --preset windows-clang-release --fresh >/dev/null &&
    cmake --build --preset windows-clang-release -j "$jobs" >"$elsewhere/build.log" 2>&1); then
    tail -n 30 "$elsewhere/build.log" >&2
    echo "release: the second build of the library, in $again, failed" >&2
    exit 1
  fi
  for file in "$clang_dll" "$clang_pdb"; do
    first="$(sha256sum "$file" | cut -d' ' -f1)"
    second="$(sha256sum "$again/build/windows-clang-release/src/main/$(basename "$file")" | cut -d' ' -f1)"
    if [ "$first" != "$second" ]; then
      echo "release: $(basename "$file") is not reproducible: $first here, $second built in $again" >&2
      exit 1
    fi
  done
  note "library: reproducible, the same $name.dll and $name.pdb built in another folder"
fi
rm -rf "$elsewhere"

# 2. The release build of everything; the simulated game loads the candidate library.
. scripts/wine-session.sh
tcmwd_wine_start "$root/build/windows-release/wineprefix"

run_suite() {
  cmake --preset windows-release --fresh -DTCMWD_PLUGIN_DLL="$1" &&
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
trap 'rm -rf "$staging" "$elsewhere"; WINEPREFIX="$TCMWD_WINEPREFIX" wineserver -k 2>/dev/null || true' EXIT
mkdir -p "$staging/SKSE/Plugins"
cp "$shipped_dll" "$staging/SKSE/Plugins/$name.dll"
if [ -n "$shipped_pdb" ]; then
  cp "$shipped_pdb" "$staging/SKSE/Plugins/$name.pdb"
fi
rm -f "$archive"
(cd "$staging" && zip -X -q -r "$archive" SKSE)

# 4. The archive is what it should be.
python3 tools/release/check_archive.py "$archive" --name "$name" --version "$version" \
  --tested "$out/tested-dll.sha256" ${shipped_pdb:+--pdb} --built-in "$root"
note "mod archive: $(basename "$archive") ($(stat -c %s "$archive") bytes)"

# 5. The checker, stripped, tested as it is packed: the .exe under wine, the static Linux program.
cmake --preset linux-release --fresh
cmake --build --preset linux-release -j "$jobs"
check_stage="$staging/check"
mkdir -p "$check_stage/windows" "$check_stage/linux"
check_exe="$check_stage/windows/tcmwd-check.exe"
check_elf="$check_stage/linux/tcmwd-check"
# strip stamps the image it writes with the time unless told one: the link's own, zero.
SOURCE_DATE_EPOCH=0 x86_64-w64-mingw32-strip -o "$check_exe" "$root/build/windows-release/tools/tcmwd-check/tcmwd-check.exe"
strip -o "$check_elf" "$root/build/linux-release/tools/tcmwd-check/tcmwd-check"
chmod 0755 "$check_exe" "$check_elf"
if ! TCMWD_CHECK_PROGRAM="$check_exe" ctest --preset windows-release -R '^check\.program\.' -j "$jobs"; then
  echo "release: the stripped Windows checker failed its tests" >&2
  exit 1
fi
if ! TCMWD_CHECK_PROGRAM="$check_elf" ctest --preset linux-release -R '^check\.program\.' -j "$jobs" ||
  ! TCMWD_LINUX_CHECK="$check_elf" ctest --preset windows-release -R 'CheckerAndPlugin' -j "$jobs"; then
  echo "release: the stripped Linux checker failed its tests" >&2
  exit 1
fi
echo "$(sha256sum "$check_exe" | cut -d' ' -f1)  tcmwd-check.exe" >"$out/tested-check-windows.sha256"
echo "$(sha256sum "$check_elf" | cut -d' ' -f1)  tcmwd-check" >"$out/tested-check-linux.sha256"

check_windows="$out/$name-check-$version-windows.zip"
check_stem="$name-check-$version-linux-x86_64"
check_linux="$out/$check_stem.tar.gz"
# Windows' own line ends, which every Notepad shows as lines.
sed 's/$/\r/' tools/release/tcmwd-check-windows.txt >"$check_stage/windows/README.txt"
rm -f "$check_windows" "$check_linux"
(cd "$check_stage/windows" && zip -X -q "$check_windows" tcmwd-check.exe README.txt)
mkdir -p "$check_stage/$check_stem"
cp -p "$check_elf" "$check_stage/$check_stem/tcmwd-check"
cp tools/release/tcmwd-check-linux.txt "$check_stage/$check_stem/README.txt"
chmod 0644 "$check_stage/$check_stem/README.txt"
tar -C "$check_stage" --owner=0 --group=0 --numeric-owner -czf "$check_linux" "$check_stem"

python3 tools/release/check_archive.py "$check_windows" --kind check-windows --name "$name" --version "$version" \
  --tested "$out/tested-check-windows.sha256" --run-with "$root/build/windows-release/wine-run.sh" --built-in "$root"
python3 tools/release/check_archive.py "$check_linux" --kind check-linux --name "$name" --version "$version" \
  --tested "$out/tested-check-linux.sha256" --built-in "$root"
note "checker: $(basename "$check_windows") ($(stat -c %s "$check_windows") bytes), $(basename "$check_linux") ($(stat -c %s "$check_linux") bytes, a static program)"

echo "release: $archive"
echo "release: $check_windows"
echo "release: $check_linux"
cat "$notes"
