#!/usr/bin/env bash
# The wrapper that runs the Windows test programs under wine (the build's wine-run.sh), run with a
# stand-in for wine (fake-wine) on a stand-in test program (fake-program): which starts it makes
# again, and when an exit code of 0 is a pass; then ctest's verdict on its skips.
# Usage: test_wine_run.sh <the build's wine-run.sh> <the line it says after a skip> <ctest>
set -u
here="$(cd "$(dirname "$0")" && pwd)"
built="$1"
skipped_line="$2"
ctest="$3"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/wine-run-test.XXXXXX")"
holder=""
trap '[ -n "$holder" ] && kill "$holder" 2>/dev/null; rm -rf -- "$scratch"' EXIT

# Everything lies below a folder with a blank in its name, as a checkout may.
dir="$scratch/a b"
mkdir -p "$dir/bin" "$dir/prefix" "$dir/starts"
cp -- "$built" "$dir/wine-run.sh"
cp -- "$here/fake-program" "$dir/test program"
chmod +x "$dir/wine-run.sh" "$dir/test program"
ln -s -- "$here/fake-wine" "$dir/bin/wine"
# A prepared prefix whose server needs no start.
printf '#!/bin/sh\nexit 0\n' >"$dir/bin/wineserver"
printf '#!/bin/sh\nexit 0\n' >"$dir/bin/wineboot"
chmod +x "$dir/bin/wineserver" "$dir/bin/wineboot"
: >"$dir/prefix/system.reg"
program="$dir/test program"

failures=0
scenario=""
fail() {
  echo "FAIL [$scenario] $*"
  failures=$((failures + 1))
}

# start <scenario> [NAME=value...] -- <arguments after the program>: runs the wrapper on the program
# in an empty environment (no locale, no home) but for the PATH and the stand-ins' settings.
start() {
  scenario="$1"
  shift
  local settings=()
  while [ "$1" != -- ]; do
    settings+=("$1")
    shift
  done
  shift
  rm -rf -- "$dir/starts" && mkdir "$dir/starts"
  timeout 120 env -i PATH="$dir/bin:/usr/bin:/bin" TCMWD_WINEPREFIX="$dir/prefix" FAKE_WINE_STARTS="$dir/starts" \
    "${settings[@]}" "$dir/wine-run.sh" "$program" "$@" <"/dev/null" >"$dir/out" 2>"$dir/err"
  code=$?
  starts="$(cat "$dir/starts"/* 2>/dev/null | wc -l)"
}

expect_code() {
  if [ "$1" = "not 0" ]; then
    [ "$code" != 0 ] || fail "exit code 0, expected another"
  else
    [ "$code" = "$1" ] || fail "exit code $code, expected $1; stderr: $(cat "$dir/err")"
  fi
}
expect_starts() { [ "$starts" = "$1" ] || fail "$starts starts, expected $1"; }
expect_said() { grep -qF -e "$1" -- "$dir/err" || fail "stderr lacks: $1; it holds: $(cat "$dir/err")"; }
expect_unsaid() { ! grep -qF -e "$1" -- "$dir/err" || fail "stderr holds: $1"; }
expect_output() {
  [ "$(cat "$dir/out")" = "$(printf "$1")" ] || fail "stdout is not the program's: $(cat -A "$dir/out")"
}
restart() { echo "wine-run.sh: started again: wine $program ended with exit code $1 before the program printed anything; start $2 of 3"; }

passed='[ RUN      ] Suite.Case\r\n[       OK ] Suite.Case (0 ms)\r\n'
one=--gtest_filter=Suite.Case

start "a case that passed" FAKE_PROGRAM=pass -- "$one"
expect_code 0 && expect_starts 1 && expect_output "$passed" && expect_said "a line on stderr"
expect_unsaid "started again"

start "a start that ended with 0 and printed nothing" FAKE_WINE_CASES=mute -- "$one"
expect_code "not 0" && expect_starts 1
expect_said "wine-run.sh: wine $program ended with exit code 0, but gtest never said \"[       OK ] Suite.Case\" nor \"[  SKIPPED ] Suite.Case\""

start "OK lines of other cases only" FAKE_PROGRAM=other_cases -- "$one"
expect_code "not 0" && expect_starts 1 && expect_said "gtest never said"

start "lost once" "FAKE_WINE_CASES=lost real" -- "$one"
expect_code 0 && expect_starts 2 && expect_output "$passed" && expect_said "$(restart 1 2)"

start "lost twice, wine saying why" "FAKE_WINE_CASES=noise noise real" -- "$one"
expect_code 0 && expect_starts 3 && expect_said "$(restart 1 2)" && expect_said "$(restart 1 3)"
expect_said "wine: could not load kernel32.dll"

start "lost each time" FAKE_WINE_CASES=lost -- "$one"
expect_code 1 && expect_starts 3 && expect_said "$(restart 1 3)"
expect_said "wine-run.sh: wine $program ended with exit code 1 before the program printed anything, in each of 3 starts"

start "a case that ran and failed" FAKE_PROGRAM=fail -- "$one"
expect_code 1 && expect_starts 1 && expect_unsaid "started again"

start "a program that ran and said why on stderr only" FAKE_PROGRAM=complain -- "$one"
expect_code 2 && expect_starts 1 && expect_unsaid "started again" && expect_said "cannot open the test data"

start "a skipped case" FAKE_PROGRAM=skip -- "$one"
expect_code 0 && expect_starts 1 && expect_said "$skipped_line Suite.Case"

start "a skipped case that crashed" FAKE_PROGRAM=skip_then_crash -- "$one"
expect_code 5 && expect_starts 1 && expect_unsaid "$skipped_line"

start "a parameterized case" FAKE_PROGRAM=pass -- --gtest_filter=Param/Suite.Case/0
expect_code 0 && expect_starts 1

start "the listing" -- --gtest_list_tests
expect_code 0 && expect_starts 1
expect_output 'Suite.\r\n  Case\r\n  Other\r\nParam/Suite.\r\n  Case/0  # GetParam() = 1\r\n'

start "the listing, lost once" "FAKE_WINE_LISTS=lost real" -- --gtest_list_tests
expect_code 0 && expect_starts 2 && expect_said "$(restart 1 2)"

start "a listing of nothing" FAKE_WINE_LISTS=mute -- --gtest_list_tests
expect_code "not 0" && expect_starts 1
expect_said "wine-run.sh: wine $program --gtest_list_tests ended with exit code 0 but listed no test case"

# A program run without a case (the checker's command line): its own exit code, restarted alike.
start "no case, exit code 2" FAKE_PROGRAM=usage FAKE_PROGRAM_CODE=2 -- --frobnicate
expect_code 2 && expect_starts 1 && expect_output 'usage: test program\r\n'
start "no case, lost once" "FAKE_WINE_CASES=lost real" FAKE_PROGRAM=usage -- --help
expect_code 0 && expect_starts 2 && expect_output 'usage: test program\r\n'

start "a process left behind holds the output" FAKE_PROGRAM=hold "FAKE_PROGRAM_HOLDER=$dir/holder" -- "$one"
holder="$(cat "$dir/holder" 2>/dev/null)"
expect_code 0 && expect_output "$passed" && expect_said "was still open 5 s after it ended"
if [ -n "$holder" ] && ! kill "$holder" 2>/dev/null; then
  fail "the process left behind had ended: nothing held the output"
fi
holder=""

# ctest counts a skip only through the wrapper's line, which follows the exit code 0.
mkdir -p "$dir/ctest"
{
  for part in skip skip_then_crash pass; do
    echo "add_test([==[$part]==] [==[$dir/wine-run.sh]==] [==[$program]==] $one)"
    echo "set_tests_properties([==[$part]==] PROPERTIES SKIP_REGULAR_EXPRESSION [==[$skipped_line]==]" \
      "ENVIRONMENT [==[PATH=$dir/bin:/usr/bin:/bin;TCMWD_WINEPREFIX=$dir/prefix;FAKE_PROGRAM=$part]==])"
  done
} >"$dir/ctest/CTestTestfile.cmake"
scenario="ctest"
(cd "$dir/ctest" && env -i PATH="$dir/bin:/usr/bin:/bin" "$ctest" --output-on-failure >"$dir/ctest.txt" 2>&1)
for verdict in "skip [.]* *[*]*Skipped" "skip_then_crash [.]* *[*]*Failed" "pass [.]* *Passed"; do
  grep -qE -e "Test +#[0-9]+: $verdict" -- "$dir/ctest.txt" || fail "ctest's verdict is not \"$verdict\": $(cat "$dir/ctest.txt")"
done

if [ "$failures" != 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "every check passed"
