#!/usr/bin/env bash
# Ctrl+C in a terminal reaches a console program under wine as SIGINT, which wine turns into the
# console's control event (CTRL_C_EVENT, on a thread of its own) for the handlers the program set:
# the follower takes it and ends with the run's summary, the line of what it saw and --log's exit
# code for the run. Usage: console_control.sh PROGRAM.exe WINEPREFIX SCRATCH PLUGIN_NAME
set -u
program="$1"
prefix="$2"
scratch="$3"
plugin="$4"
export WINEPREFIX="${TCMWD_WINEPREFIX:-$prefix}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
# How long a step may take before the test gives up on it: a guard against a hang, not a measure.
guard_ticks=1200

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# case name, what the log holds (its first line, or none: no log), the summaries and the exit code
# expected
run_case() {
  local name="$1" content="$2" summaries="$3" expected="$4"
  local work="$scratch/$name"
  rm -rf -- "$work"
  mkdir -p -- "$work"
  local log="$work/the game.log"
  if [ "$content" = "first line" ]; then
    printf '[2030-01-01 00:00:00.000] [info] [1] %s v0-2-0-0\r\n' "$plugin" >"$log"
  fi
  wine "$program" --log-file "Z:${log//\//\\}" --follow --json --no-wait >"$work/out" 2>"$work/err" &
  local pid=$!
  local ticks=$guard_ticks
  # Once it has said what it follows and, with a log, what the log holds.
  local ready='"event":"run"'
  [ "$content" = "first line" ] || ready='"state":"waiting"'
  while ! grep -q -- "$ready" "$work/out" && kill -0 "$pid" 2>/dev/null && [ "$ticks" -gt 0 ]; do
    ticks=$((ticks - 1))
    sleep 0.05
  done
  if ! grep -q -- "$ready" "$work/out"; then
    fail "$name: the follower never said $ready"
  fi
  kill -INT "$pid"
  ticks=$guard_ticks
  while kill -0 "$pid" 2>/dev/null && [ "$ticks" -gt 0 ]; do
    ticks=$((ticks - 1))
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "$name: the follower did not end on Ctrl+C"
    kill -KILL "$pid"
  fi
  wait "$pid"
  local code=$?
  [ "$code" = "$expected" ] || fail "$name: exit code $code, not $expected"
  [ "$(grep -c '"event":"summary"' "$work/out")" = "$summaries" ] || fail "$name: not $summaries summaries"
  [ "$(grep -c "\"event\":\"stopped\".*\"exit_code\":$expected}" "$work/out")" = 1 ] ||
    fail "$name: not one stopped line with exit code $expected"
  [ "$(tail -n 1 "$work/out" | grep -c '"event":"stopped"')" = 1 ] || fail "$name: the stop is not its last line"
  if [ "$failures" -gt 0 ]; then
    echo "--- $name: output" >&2
    cat -v -- "$work/out" "$work/err" >&2
  fi
}

run_case "the plugin's log" "first line" 1 0
run_case "no log ever" "none" 0 1
[ "$failures" = 0 ] && echo "both followers ended on the console's control event"
exit $((failures > 0))
