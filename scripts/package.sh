#!/usr/bin/env bash
# Builds the Debian package as Debian builds its own: in build-package/, with
# the flags dpkg-buildflags gives (hardening), without the tests and
# benchmarks or the libraries they need; then checks it with lintian, which
# must find no error.
#
#   scripts/package.sh      # makes build-package/vistrel_VERSION_amd64.deb, vistrel-stat_..., python3-vistrel_...
#                           # and their -dbgsym .ddeb packages
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
configure=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DVISTREL_BUILD_TESTS=OFF -DVISTREL_BUILD_BENCH=OFF
  -DVISTREL_DPKG_BUILDFLAGS=ON)
if command -v ccache >/dev/null; then configure+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B build-package "${configure[@]}"
cmake --build build-package --target package
debs=(build-package/*.deb)
lintian --fail-on error --tag-display-limit 0 "${debs[@]}"
echo "${debs[@]}" build-package/*.ddeb
