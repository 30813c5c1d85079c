#!/usr/bin/env bash
# Runs one fuzz target with libFuzzer for a number of minutes.
#
#   fuzz/run.sh TARGET [MINUTES] [LIBFUZZER OPTIONS...]
#   fuzz/run.sh --targets          # lists the targets, one a line
#
# TARGET is ini, list, table, counter or kernels; MINUTES defaults to 2, and
# a number with an "s" after it counts seconds instead ("30s"). Builds with
# clang (installed when missing) into build-fuzz/, with AddressSanitizer and
# UndefinedBehaviorSanitizer. The run starts from the seeds in
# fuzz/corpus/TARGET/, which it never changes, and keeps what it finds in
# build-fuzz/corpus/TARGET/. A failing input is saved as build-fuzz/crash-*:
# once the fault is fixed, copy it into fuzz/corpus/TARGET/ so that the
# replay test keeps it fixed.
set -euo pipefail
cd "$(dirname "$0")/.."

targets="ini list table counter kernels number records names regions"
target=${1:-}
if [[ $target == --targets ]]; then
  printf '%s\n' $targets
  exit 0
fi
if [[ " $targets " != *" $target "* ]]; then
  echo "usage: fuzz/run.sh {${targets// /|}} [MINUTES] [LIBFUZZER OPTIONS...]" >&2
  exit 2
fi
duration=${2:-2}
if [[ $duration =~ ^[0-9]+s$ ]]; then
  seconds=${duration%s}
elif [[ $duration =~ ^[0-9]+$ ]]; then
  seconds=$(( duration * 60 ))
else
  echo "fuzz/run.sh: the time must be a number of minutes, or of seconds with an s after it" >&2
  exit 2
fi
shift $(( $# < 2 ? $# : 2 ))

./scripts/deps.sh clang libclang-rt-14-dev

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVISTREL_FUZZ=ON -DVISTREL_BUILD_TESTS=OFF -DVISTREL_BUILD_BENCH=OFF "${launcher[@]}" \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  >/dev/null
cmake --build build-fuzz --target "fuzz_$target"

mkdir -p "build-fuzz/corpus/$target"
# The targets write their scratch files under TMPDIR: on tmpfs the syncs of
# every save cost nothing.
if [[ -z "${TMPDIR:-}" && -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
exec "build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -artifact_prefix=build-fuzz/ \
  -print_final_stats=1 "$@" "build-fuzz/corpus/$target" "fuzz/corpus/$target"
