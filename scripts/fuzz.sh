#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz) and runs each of them for a bounded time, seeded from
# fuzz/corpus/ and, when TCMWD_ADDRLIB_DIR names the real address library files, from cuts of them.
#   scripts/fuzz.sh --quick          each target for 20 s (the CI step)
#   scripts/fuzz.sh --seconds N      each target for N s
# TCMWD_FUZZ_BUILD sets the build folder (default build/fuzz). A crash stops the script with the
# failing input left under <build>/artifacts/; the found inputs stay in <build>/corpus/.
set -euo pipefail
shopt -s nullglob
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

seconds=20
while (($#)); do
  case "$1" in
    --quick) seconds=20 ;;
    --seconds) seconds="$2"; shift ;;
    *) echo "usage: $0 [--quick | --seconds N]" >&2; exit 2 ;;
  esac
  shift
done

. scripts/common.sh
tcmwd_require "${tcmwd_fuzz_tools[@]}"

build="${TCMWD_FUZZ_BUILD:-$root/build/fuzz}"
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzzers

targets=(address_library vr_table product_version report_body pe_image key_values log_reader mod_organizer
  launcher_files)
declare -A max_len=([address_library]=16384 [vr_table]=16384 [product_version]=256 [report_body]=4096
  [pe_image]=8192 [key_values]=4096 [log_reader]=8192 [mod_organizer]=4096 [launcher_files]=4096)

# Seeds from the real files: the first entries of each, with the count rewritten to match.
real=()
if [ -n "${TCMWD_ADDRLIB_DIR:-}" ] && [ -d "$TCMWD_ADDRLIB_DIR" ]; then
  mkdir -p "$build/seeds/address_library" "$build/seeds/vr_table"
  for f in "$TCMWD_ADDRLIB_DIR"/*.bin; do
    for n in 16 1000 4000; do
      "$build/fuzz/seed_cut" "$f" "$build/seeds/address_library/$(basename "$f").$n" "$n"
    done
  done
  for f in "$TCMWD_ADDRLIB_DIR"/*.csv; do
    for n in 16 400; do
      "$build/fuzz/seed_cut" "$f" "$build/seeds/vr_table/$(basename "$f").$n" "$n"
    done
  done
  real=(with cuts of the real files)
fi
echo "fuzz: ${seconds} s per target, seeds from fuzz/corpus ${real[*]:-(real files not available)}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$build/artifacts"
status=0
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  seeds=("$root/fuzz/corpus/$t")
  [ -d "$build/seeds/$t" ] && seeds+=("$build/seeds/$t")
  log="$build/fuzz_$t.log"
  if "$build/fuzz/fuzz_$t" "$corpus" "${seeds[@]}" -max_total_time="$seconds" -max_len="${max_len[$t]}" \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" \
      >"$log" 2>&1; then
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    echo "fuzz: $t: ${runs:-?} executions, corpus $(find "$corpus" -type f | wc -l) inputs, no crash"
  else
    status=1
    echo "fuzz: $t: FAILED (last lines of $log follow)"
    tail -n 40 "$log"
  fi
done
exit "$status"
