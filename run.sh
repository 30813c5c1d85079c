#!/usr/bin/env bash
# Installs what is missing, builds (Release) and shows FILE, or the program itself.
set -euo pipefail
# A relative FILE names a file of the caller's folder, not of this one.
if [[ $# -gt 0 && "$1" != /* ]]; then set -- "$PWD/$1" "${@:2}"; fi
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target vistrel reference_tables
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "run.sh: no display to show the window on (DISPLAY is not set)" >&2
  exit 1
fi
exec build/vistrel "$@"
