#!/usr/bin/env bash
# The demo: runs the plugin in the simulated game of each runtime. The host loads the plugin, the
# plugin patches the simulated engine, the engine runs its patched code a few times, and the
# plugin's log file is shown. Usage: bash scripts/demo.sh [build folder, default build/windows]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/setup.sh

. scripts/common.sh
tcmwd_find_addrlib "$root"

build="$(realpath -m "${1:-build/windows}")"
cmake --preset windows -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)"

. scripts/wine-session.sh
tcmwd_wine_start "$build/wineprefix"

# variant, executable, the real address library file used when it is there
runs=(
  "se-1.5.97.0 SkyrimSE version-1-5-97-0.bin"
  "ae-1.6.640.0 SkyrimSE -"
  "ae-1.6.1170.0 SkyrimSE versionlib-1-6-1170-0.bin"
  "vr-1.4.15.0 SkyrimVR version-1-4-15-0.csv"
)
for run in "${runs[@]}"; do
  read -r variant exe real <<<"$run"
  args=(--scene game_session --variant "$variant" --folder "Skyrim Demo $variant" --print-log)
  library="a generated address library"
  if [ "$real" != - ] && [ -f "${TCMWD_ADDRLIB_DIR:-/nonexistent}/$real" ]; then
    args+=(--real "$real")
    library="the real $real"
  fi
  echo
  echo "==== $exe.exe $variant with $library"
  game="$(mktemp -d)"
  (cd "$game" && wine "$build/game/$variant/$exe.exe" "${args[@]}")
  rm -rf "$game"
done
