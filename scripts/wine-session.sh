#!/usr/bin/env bash
# Sourced by the test and demo commands: one wine prefix for the run and one persistent wineserver
# for it, stopped at the end by that prefix.
if ! declare -F tcmwd_require >/dev/null; then
  . "$(dirname "${BASH_SOURCE[0]}")/common.sh"
fi
tcmwd_wine_start() {
  tcmwd_require "${tcmwd_wine_tools[@]}"
  export TCMWD_WINEPREFIX="$1"
  export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # Wine maps Windows file names to Unix ones through the locale's character set: only a UTF-8
  # locale holds every name (C.UTF-8 is part of every Debian system), whatever the caller's is.
  export LC_ALL=C.UTF-8
  unset DISPLAY WAYLAND_DISPLAY
  mkdir -p "$WINEPREFIX"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine: preparing the prefix $WINEPREFIX"
    local log="$WINEPREFIX.boot.log"
    if ! wineboot -i </dev/null >"$log" 2>&1; then
      echo "wine: preparing the prefix $WINEPREFIX failed; its output follows ($log)" >&2
      tail -n 20 "$log" >&2
      exit 1
    fi
    # The registry reaches the disk when the prefix's server ends.
    wineserver -w
  fi
  # The prefix links Documents to the home folder: give the run a Documents folder of its own,
  # so the plugin's log files stay inside this prefix.
  local docs="$WINEPREFIX/drive_c/users/$(id -un)/Documents"
  if [ -L "$docs" ]; then rm "$docs" && mkdir -p "$docs"; fi
  wineserver -p </dev/null >/dev/null 2>&1
  # Start the prefix's own services now, detached from every pipe: started later by a test
  # program, they would inherit its output pipe and keep ctest waiting for its end.
  if ! wineboot </dev/null >/dev/null 2>&1; then
    echo "wine: the services of the prefix $WINEPREFIX did not start" >&2
    exit 1
  fi
  # At the end the server may already have gone by itself: -k then has nothing to stop.
  trap 'WINEPREFIX="$TCMWD_WINEPREFIX" wineserver -k 2>/dev/null || true' EXIT
}
