#!/usr/bin/env bash
# Runs two builds of tcmwd-check over the same fixture folders and compares what they say, byte for
# byte: every game folder and log the checker's tests make (kept by TCMWD_KEEP_TEST_FOLDERS), the
# logs of the source tree and two long generated ones, in every form the program answers in.
#
#   scripts/compare-checkers.sh [--old-ref REF | --old PROGRAM] [--new PROGRAM] [--keep]
#
# REF (default HEAD^) is exported with git archive and its checker built beside; PROGRAM names a
# built checker. The new one defaults to build/native's, which the native preset builds (its tests
# make the fixtures). Exit code 0 when every case agrees, 1 when one differs (the differences are
# printed), 2 on wrong usage.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

old_ref="HEAD^"
old_program=""
new_program="$root/build/native/tools/tcmwd-check/tcmwd-check"
keep=0
while (($#)); do
  case "$1" in
  --old-ref) old_ref="${2:?--old-ref needs a revision}"; shift 2 ;;
  --old) old_program="${2:?--old needs a program}"; shift 2 ;;
  --new) new_program="${2:?--new needs a program}"; shift 2 ;;
  --keep) keep=1; shift ;;
  *) echo "usage: $0 [--old-ref REF | --old PROGRAM] [--new PROGRAM] [--keep]" >&2; exit 2 ;;
  esac
done

tests_dir="$root/build/native/tools/tcmwd-check"
for program in "$new_program" "$tests_dir/tcmwd_check_tests" "$tests_dir/tcmwd_check_program_tests"; do
  if [[ ! -x "$program" ]]; then
    echo "$program is not built: cmake --preset native && cmake --build --preset native -j 8" >&2
    exit 2
  fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/tcmwd-compare.XXXXXX")"
# Open to all: some tests run the checker as another user, on folders they make in here.
chmod 755 "$work"
cleanup() {
  if ((keep)); then
    echo "kept: $work"
  else
    chmod -R u+rwx "$work" 2>/dev/null || true
    rm -rf "$work"
  fi
}
trap cleanup EXIT

# The old checker: built from the revision, alone (no tests), in the scratch folder.
if [[ -z "$old_program" ]]; then
  revision="$(git -C "$root" rev-parse --verify "$old_ref^{commit}")"
  echo "building the checker of $revision"
  mkdir -p "$work/old-source"
  git -C "$root" archive "$revision" | tar -x -C "$work/old-source"
  cmake -S "$work/old-source" -B "$work/old-build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$work/old-build.log" 2>&1
  cmake --build "$work/old-build" --target tcmwd-check -j 8 >>"$work/old-build.log" 2>&1 ||
    { tail -20 "$work/old-build.log" >&2; exit 2; }
  old_program="$work/old-build/tools/tcmwd-check/tcmwd-check"
fi

# The fixtures: the tests run with their folders kept, in a folder of their own.
fixtures="$work/fixtures"
mkdir -p "$fixtures"
echo "making the fixtures (the checker's tests, folders kept)"
export TCMWD_ADDRLIB_DIR="${TCMWD_ADDRLIB_DIR:-/work/shared/testdata/addrlib}"
for program in "$tests_dir/tcmwd_check_tests" "$tests_dir/tcmwd_check_program_tests"; do
  (cd "$work" && TMPDIR="$fixtures" TCMWD_KEEP_TEST_FOLDERS=1 TCMWD_CHECK_PROGRAM="$new_program" \
    "$program" --gtest_brief=1 >"$work/$(basename "$program").log" 2>&1) ||
    { echo "$(basename "$program") failed; see its output with --keep" >&2; exit 1; }
done

logs="$work/logs"
mkdir -p "$logs"
# Two long logs: a real one repeated to 2 MiB, and the same cut off inside a line.
big="$logs/long.log"
while (($(stat -c %s "$big" 2>/dev/null || echo 0) < 2097152)); do
  cat "$root/tools/tcmwd-check/tests/page/kill-move.log" >>"$big"
done
head -c 2000001 "$big" >"$logs/long-cut.log"

home="$work/home" # no Steam, no games: a search finds only what it is given
mkdir -p "$home"
mapfile -t games < <(
  {
    find "$fixtures" -mindepth 1 -maxdepth 1 -type d
    find "$fixtures" -mindepth 2 -maxdepth 6 -type f -iname '*.exe' -printf '%h\n' 2>/dev/null
  } | sort -u
)
mapfile -t log_files < <(
  {
    find "$fixtures" -type f -iname '*.log' 2>/dev/null
    find "$root/tools/tcmwd-check/tests" "$root/fuzz/corpus/log_reader" -type f -name '*.log'
    find "$logs" -type f
  } | sort -u
)

out="$work/out"
page="$work/page.html"
bin="$work/bin" # both programs run from here in turn, so that "tcmwd-check's own folder" is the same
mkdir -p "$bin"

# The cases, one a line: the folder to run in, then the arguments, separated by tabs.
cases_file="$work/cases"
: >"$cases_file"
add_case() {
  local IFS=$'\t'
  echo "$*" >>"$cases_file"
}
for game in "${games[@]}"; do
  add_case "$work" "$game"
  add_case "$work" --json "$game"
  add_case "$work" --log "$game"
  add_case "$work" --log --json "$game"
  add_case "$work" --log --html "$page" "$game"
  add_case "$game" # from inside, named nothing
  add_case "$game" --json
  for exe in "$game"/*.exe "$game"/*.EXE; do
    [[ -f "$exe" ]] || continue
    add_case "$work" "$exe"
    add_case "$work" --exe "$(basename "$exe")" "$game"
  done
  for inner in Data Data/SKSE/Plugins; do
    if [[ -d "$game/$inner" ]]; then add_case "$work" "$game/$inner"; fi
  done
done
for log in "${log_files[@]}"; do
  add_case "$work" --log-file "$log"
  add_case "$work" --log-file "$log" --json
  add_case "$work" --log-file "$log" --html "$page"
done
# The error forms.
add_case "$work" --frobnicate
add_case "$work" --exe
add_case "$work" --log-file
add_case "$work" "$work/no such folder"
add_case "$work" --log-file "$work/no such.log"
add_case "$work" --log-file "$fixtures"
add_case "$work" --help
add_case "$work" # the search, with nothing to find

# Every case run by one program: its output, error output, exit code and any page it wrote.
run_side() {
  local side="$1" program="$2" n=0 dir args code
  cp "$program" "$bin/tcmwd-check"
  while IFS=$'\t' read -r -a args; do
    n=$((n + 1))
    dir="${args[0]}"
    args=("${args[@]:1}")
    mkdir -p "$out/$side/$n"
    rm -f "$page"
    code=0
    (cd "$dir" && HOME="$home" XDG_DATA_HOME="$home/.local/share" "$bin/tcmwd-check" "${args[@]}" \
      >"$out/$side/$n/stdout" 2>"$out/$side/$n/stderr" </dev/null) || code=$?
    echo "$code" >"$out/$side/$n/code"
    if [[ -f "$page" ]]; then mv "$page" "$out/$side/$n/page"; fi
  done <"$cases_file"
}

echo "comparing over ${#games[@]} game folders and ${#log_files[@]} logs"
run_side old "$old_program"
run_side new "$new_program"
cases="$(wc -l <"$cases_file")"
differ=0
for ((n = 1; n <= cases; n++)); do
  if ! diff -r "$out/old/$n" "$out/new/$n" >"$work/diff" 2>&1; then
    differ=$((differ + 1))
    echo "DIFFERS: $(sed -n "${n}p" "$cases_file" | tr '\t' ' ')"
    head -40 "$work/diff"
  fi
done

echo "$cases cases, $differ differ"
((differ == 0))
