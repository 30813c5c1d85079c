#!/usr/bin/env bash
# Installs what is missing, builds (Release) and shows FILE, or the program itself.
# Without a display it prints FILE's figures with vistrel-stat instead.
set -euo pipefail
# A relative FILE names a file of the caller's folder, not of this one.
if [[ $# -gt 0 && "$1" != /* ]]; then set -- "$PWD/$1" "${@:2}"; fi
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target vistrel vistrel-stat reference_tables
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  # No screen for the window: print what it would show, and its figures.
  echo "run.sh: no display (DISPLAY is not set); the figures of the window follow." >&2
  echo "run.sh: to see the window, run this in a desktop session, or: xvfb-run -a ./run.sh [FILE]" >&2
  if [[ $# -eq 0 ]]; then set -- "$PWD/build/vistrel"; fi
  exec build/vistrel-stat --stats "$1"
fi
exec build/vistrel "$@"
