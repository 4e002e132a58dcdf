#!/usr/bin/env bash
# The demo: runs the plugin in the simulated game of each runtime. The host loads the plugin, the
# plugin patches the simulated engine, the engine runs its patched code a few times; for each
# runtime a few lines say what happened, then the plugin's log file is shown.
#
#   bash scripts/demo.sh [--details] [build folder, default build/windows]
#
# The session's raw findings (key=value lines) are kept in <build folder>/demo/<runtime>.txt;
# --details prints them too.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

details=()
build_arg=""
for arg in "$@"; do
  case "$arg" in
    --details) details=(--details) ;;
    -*) echo "usage: $0 [--details] [build folder]" >&2; exit 2 ;;
    *) build_arg="$arg" ;;
  esac
done

bash scripts/setup.sh

. scripts/common.sh
tcmwd_require "${tcmwd_windows_tools[@]}" "${tcmwd_wine_tools[@]}" python3 realpath
tcmwd_find_addrlib "$root"

build="$(realpath -m "${build_arg:-build/windows}")"
echo "demo: building the plugin and the simulated game in $build"
cmake --preset windows -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" >"$build.demo-build.log" 2>&1 || {
  echo "demo: the build failed; its last lines follow ($build.demo-build.log)" >&2
  tail -n 30 "$build.demo-build.log" >&2
  exit 1
}

. scripts/wine-session.sh
tcmwd_wine_start "$build/wineprefix"

# variant, executable, runtime, the real address library file used when it is there
runs=(
  "se-1.5.97.0 SkyrimSE Special-Edition version-1-5-97-0.bin"
  "ae-1.6.640.0 SkyrimSE Anniversary-Edition -"
  "ae-1.6.1170.0 SkyrimSE Anniversary-Edition versionlib-1-6-1170-0.bin"
  "vr-1.4.15.0 SkyrimVR Skyrim-VR version-1-4-15-0.csv"
)
mkdir -p "$build/demo"
status=0
for run in "${runs[@]}"; do
  read -r variant exe runtime real <<<"$run"
  args=(--scene game_session --variant "$variant" --folder "Skyrim Demo $variant" --print-log)
  library="an address library the test bed generated"
  if [ "$real" != - ] && [ -f "${TCMWD_ADDRLIB_DIR:-/nonexistent}/$real" ]; then
    args+=(--real "$real")
    library="the real address library file $real"
  fi
  echo
  output="$build/demo/$variant.txt"
  game="$(mktemp -d)"
  rc=0
  (cd "$game" && wine "$build/game/$variant/$exe.exe" "${args[@]}") >"$output" 2>&1 || rc=$?
  rm -rf "$game"
  python3 tools/demo/summarize.py "${details[@]}" \
    --title "${runtime//-/ } $variant: $exe.exe with $library" "$output" || status=1
  if [ "$rc" -ne 0 ]; then
    echo "demo: the simulated game of $variant ended with exit code $rc" >&2
    status=1
  fi
done
exit "$status"
