#!/usr/bin/env bash
# Builds the benchmarks (native preset), runs each with repetitions, times the whole address
# library load in the simulated game under wine (Windows preset) and tcmwd-check's --log-file run
# as a whole program beside a baseline program and its --compare run beside reading each log alone
# (linux-release preset), measures the log page of a long log and its showing in Chromium, and
# prints the targets' ratios; then tcmwd-check --follow against a writer (benchmarks/follow_bench.py).
#
#   scripts/bench.sh            everything
#   scripts/bench.sh --native   without the Windows build and wine
#   scripts/bench.sh --quick    one short repetition: the benchmarks build and their results check
#
# Environment: TCMWD_ADDRLIB_DIR (default ../shared/testdata/addrlib), TCMWD_BENCH_REPETITIONS
# (default 10), TCMWD_BENCH_NATIVE_DIR and TCMWD_BENCH_WINDOWS_DIR (default build/native and
# build/windows), TCMWD_BENCH_WINE_ROUNDS (default 20), TCMWD_BENCH_OUT (a folder that keeps the
# JSON results and the scene's output; default a temporary one), TCMWD_BENCH_LOG_MIB (the size of
# the generated logs, default 256; 8 in a quick run), TCMWD_BENCH_RELEASE_DIR (default
# build/linux-release), TCMWD_BENCH_PROGRAM_RUNS (the whole program's timed runs, default 5).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

wine=yes
quick=no
for arg in "$@"; do
  case "$arg" in
    --native) wine=no ;;
    --quick) quick=yes; wine=no ;;
    *) echo "bench: unknown option $arg" >&2; exit 2 ;;
  esac
done

. scripts/common.sh
tcmwd_require "${tcmwd_native_tools[@]}" python3
if [ "$wine" = yes ]; then
  tcmwd_require "${tcmwd_windows_tools[@]}" "${tcmwd_wine_tools[@]}" winepath
fi
tcmwd_find_addrlib "$root"
echo "bench: real address library files: ${TCMWD_ADDRLIB_DIR:-not available (the benchmarks skip)}"

native_dir="${TCMWD_BENCH_NATIVE_DIR:-$root/build/native}"
windows_dir="${TCMWD_BENCH_WINDOWS_DIR:-$root/build/windows}"
repetitions="${TCMWD_BENCH_REPETITIONS:-10}"
rounds="${TCMWD_BENCH_WINE_ROUNDS:-20}"
if [ -n "${TCMWD_BENCH_OUT:-}" ]; then
  out="$TCMWD_BENCH_OUT"
  mkdir -p "$out"
else
  out="$(mktemp -d)"
  trap 'rm -rf "$out"' EXIT
fi

# A build folder made before is built as it is configured.
configure() {
  [ -f "$2/CMakeCache.txt" ] || cmake --preset "$1" -B "$2" >/dev/null
}

configure native "$native_dir"
cmake --build "$native_dir" --target benchmarks

if [ "$quick" = yes ]; then
  run_options=(--benchmark_min_time=0.001 --benchmark_repetitions=1)
else
  # Repetitions of all the benchmarks interleaved, so that a busy spell of the machine falls on
  # the project and its baseline alike.
  run_options=(--benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true
               --benchmark_enable_random_interleaving=true)
fi
# The log the summary reads: 256 MiB in a measurement, a small one in a quick run.
if [ "$quick" = yes ]; then
  export TCMWD_BENCH_LOG_MIB="${TCMWD_BENCH_LOG_MIB:-8}"
fi
for bench in bench_address_library bench_vr_table bench_fixup bench_log_summary bench_steam_libraries; do
  echo "bench: $bench"
  "$native_dir/benchmarks/$bench" "${run_options[@]}" \
    --benchmark_out="$out/$bench.json" --benchmark_out_format=json
done

wine_args=()
if [ "$wine" = yes ]; then
  if [ -z "${TCMWD_ADDRLIB_DIR:-}" ]; then
    echo "bench: no real SE file, the load under wine is not timed"
  else
    configure windows "$windows_dir"
    cmake --build "$windows_dir" --target game_se-1.5.97.0
    game="$out/game"
    mkdir -p "$game/Data/SKSE/Plugins"
    cp "$TCMWD_ADDRLIB_DIR/version-1-5-97-0.bin" "$game/Data/SKSE/Plugins/"
    chmod u+w "$game/Data/SKSE/Plugins/version-1-5-97-0.bin"
    echo "bench: the whole load in the simulated game under wine, $rounds rounds"
    game_exe="$(winepath -w "$windows_dir/game/se-1.5.97.0/SkyrimSE.exe" 2>/dev/null ||
                echo "$windows_dir/game/se-1.5.97.0/SkyrimSE.exe")"
    (cd "$game" && env -u SKSE_RUNTIME "$windows_dir/wine-run.sh" "$game_exe" \
      --scene time_address_library_load "$rounds") >"$out/wine.txt" 2>&1 || {
      echo "bench: the scene failed:" >&2; cat "$out/wine.txt" >&2; exit 1; }
    wine_args=(--wine "$out/wine.txt")
  fi
fi

# The checker as players run it: the static release program and the baseline built with it, on
# logs of both mixes in the scratch folder. A quick run takes the native build's and checks them.
if [ "$quick" = yes ]; then
  program_dir="$native_dir"
  program_runs=1
else
  program_dir="${TCMWD_BENCH_RELEASE_DIR:-$root/build/linux-release}"
  program_runs="${TCMWD_BENCH_PROGRAM_RUNS:-5}"
  configure linux-release "$program_dir"
  cmake --build "$program_dir" --target tcmwd-check bench_four_fields bench_write_log
fi
echo "bench: tcmwd-check --log-file as a whole program, $program_runs runs beside its baseline"
program_status=0
python3 "$root/benchmarks/program_ratio.py" --checker "$program_dir/tools/tcmwd-check/tcmwd-check" \
  --baseline "$program_dir/benchmarks/bench_four_fields" --writer "$program_dir/benchmarks/bench_write_log" \
  --dir "$out" --mib "${TCMWD_BENCH_LOG_MIB:-256}" --runs "$program_runs" >"$out/program.txt" || program_status=$?
echo "bench: tcmwd-check --compare as a whole program, $program_runs runs beside reading each log alone"
python3 "$root/benchmarks/compare_ratio.py" --checker "$program_dir/tools/tcmwd-check/tcmwd-check" \
  --writer "$program_dir/benchmarks/bench_write_log" --dir "$out" --mib "${TCMWD_BENCH_LOG_MIB:-256}" \
  --runs "$program_runs" >"$out/compare.txt" || program_status=$?

# The page of a long log: its size within the bound, its time and memory, and Chromium's time to
# show it (a small log in a quick run).
echo "bench: the log page of a long log"
page_status=0
page_args=()
if [ "$quick" = yes ]; then
  page_args=(--activations 9000 --clips 100)
fi
python3 "$root/benchmarks/page_size.py" --checker "$program_dir/tools/tcmwd-check/tcmwd-check" --dir "$out" \
  "${page_args[@]}" >"$out/page.txt" || page_status=$?

# The checker following a log while a writer in the script appends, restarts and pauses: how soon
# each event is said, its CPU on an unchanged log, its memory over a day of play.
echo "bench: tcmwd-check --follow as a whole program"
follow_quick=()
if [ "$quick" = yes ]; then
  follow_quick=(--quick)
fi
python3 "$root/benchmarks/follow_bench.py" "$program_dir/tools/tcmwd-check/tcmwd-check" \
  "$root/tools/tcmwd-check/tests/page/kill-move.log" "${follow_quick[@]}" >"$out/follow.txt"

echo
if [ "$quick" = yes ]; then
  echo "bench: a quick run: every result checked; its figures are too short to be measurements"
fi
echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
ratios_status=0
python3 "$root/benchmarks/ratios.py" "$out"/bench_*.json "${wine_args[@]}" || ratios_status=$?
echo
cat "$out/program.txt"
echo
cat "$out/compare.txt"
cat "$out/page.txt"
echo
cat "$out/follow.txt"
[ "$ratios_status" = 0 ] && [ "$program_status" = 0 ] && [ "$page_status" = 0 ]
