#!/usr/bin/env bash
# The C++ sources in the project's one style (.clang-format).
#   bash scripts/format.sh           formats every tracked C++ source in place
#   bash scripts/format.sh --check   changes nothing; fails, naming each file, on any difference
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

. scripts/common.sh
tcmwd_require clang-format-16 git

mode=(-i)
case "${1:-}" in
  --check) mode=(--dry-run -Werror) ;;
  "") ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

mapfile -t sources < <(git ls-files -- '*.cpp' '*.h' '*.inl')
if ! clang-format-16 "${mode[@]}" "${sources[@]}"; then
  echo "format: the sources above differ from .clang-format; bash scripts/format.sh formats them" >&2
  exit 1
fi
echo "format: ${#sources[@]} sources $([ "${mode[0]}" = -i ] && echo formatted || echo "in the project's style")"
