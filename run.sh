#!/usr/bin/env bash
# Installs what is missing, builds (Release) and shows FILE, or the program itself.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target vistrel-stat
exec build/vistrel-stat "${1:-build/vistrel-stat}"
