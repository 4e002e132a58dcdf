#!/usr/bin/env bash
# Sourced by the project's commands.

# Points TCMWD_ADDRLIB_DIR at the real address library files beside the checkout, unless it is set.
tcmwd_find_addrlib() {
  local root="$1"
  if [ -z "${TCMWD_ADDRLIB_DIR:-}" ] && [ -d "$root/../shared/testdata/addrlib" ]; then
    TCMWD_ADDRLIB_DIR="$(cd "$root/../shared/testdata/addrlib" && pwd)"
    export TCMWD_ADDRLIB_DIR
  fi
}
