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
# CPack's -dbgsym packages name their files in md5sums by their paths in
# the build folder and have no doc folder: mend both, the doc folder a link
# to that of the package whose version they depend on, as Debian's are.
for ddeb in build-package/*-dbgsym_*.ddeb; do
  [[ -f $ddeb ]] || continue
  tree=$(mktemp -d)
  dpkg-deb -R "$ddeb" "$tree"
  package=$(dpkg-deb -f "$ddeb" Package)
  mkdir -p "$tree/usr/share/doc"
  ln -sfn "${package%-dbgsym}" "$tree/usr/share/doc/$package"
  (cd "$tree" && find usr -type f -print0 | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
  dpkg-deb --root-owner-group -Zxz -b "$tree" "$ddeb" >/dev/null
  rm -rf "$tree"
done
debs=(build-package/*.deb)
ddebs=()
for ddeb in build-package/*.ddeb; do [[ -f $ddeb ]] && ddebs+=("$ddeb"); done
lintian --fail-on error --tag-display-limit 0 "${debs[@]}" "${ddebs[@]}"
echo "${debs[@]}" "${ddebs[@]}"
