#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need.
# Costs one dpkg query when everything is present already.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-qpa-plugins libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev xvfb x11-utils
  fonts-dejavu-core
  libboost-dev libmagic-dev file
  qt6-svg-dev desktop-file-utils appstream groff-base man-db dpkg-dev lintian
  python3-jsonschema
  pybind11-dev python3-dev python3-numpy python3-dask python3-distributed
  e2fsprogs gettext adwaita-icon-theme binutils xz-utils zstd bzip2 imagemagick
  # The regions corpus: a FAT image made and filled without mounting it.
  dosfstools mtools
  # Instruction sets: the tables' maker reads ELF files with pyelftools; the
  # tests take code of other processors from these small libraries.
  python3-pyelftools binutils libgcc-s1-arm64-cross libgcc-s1-riscv64-cross libgcc-s1-s390x-cross
  # Linkage stubs: the PLT of libstdc++ for i386 and sparc64.
  libstdc++6-i386-cross libstdc++6-sparc64-cross
  # Headerless firmware of eight processors, each beside its ELF file.
  u-boot-qemu
)
# Packages a caller needs for its own task (fuzz/run.sh: clang).
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}" >&2
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# Another apt-get (a second build at the same time) holds the lock for a while: wait for it.
lock=(-o DPkg::Lock::Timeout=900)
"${sudo_cmd[@]}" apt-get "${lock[@]}" update -qq
"${sudo_cmd[@]}" apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}" >&2
