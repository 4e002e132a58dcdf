#!/usr/bin/env bash
# The test command: installs what is missing, checks the formatting, builds and tests the native,
# native-asan, native-tsan and windows presets (the Windows tests under wine), runs the fuzzers
# briefly and checks the benchmarks' results.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/setup.sh

. scripts/common.sh
tcmwd_require "${tcmwd_native_tools[@]}" "${tcmwd_windows_tools[@]}" "${tcmwd_wine_tools[@]}" \
  "${tcmwd_fuzz_tools[@]}" python3 clang-format-16 git
tcmwd_find_addrlib "$root"

# The sources in the project's one style, before anything is built.
bash scripts/format.sh --check

echo "test: real address library files: ${TCMWD_ADDRLIB_DIR:-not available (those tests skip)}"

jobs="$(nproc)"

cmake --preset native
cmake --build --preset native -j "$jobs"
ctest --preset native -j "$jobs"

for preset in native-asan native-tsan; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

cmake --preset windows
cmake --build --preset windows -j "$jobs"

. scripts/wine-session.sh
tcmwd_wine_start "$root/build/windows/wineprefix"
TCMWD_LINUX_CHECK="$root/build/native/tools/tcmwd-check/tcmwd-check" ctest --preset windows -j "$jobs"

# Fuzzing: a short bounded run of every libFuzzer target (about 20 s each after the build).
bash scripts/fuzz.sh --quick

# Benchmarks: already built by the native preset above; one short run of each shows that every
# result equals its reference decoding. No time is judged here (scripts/bench.sh measures).
timeout 300 env TCMWD_BENCH_NATIVE_DIR="$root/build/native" bash scripts/bench.sh --quick
