#!/usr/bin/env bash
# Installs what is missing, builds and runs the tests.
#
#   ./test.sh [CTEST ARGS...]             Release build in build/, every test
#   ./test.sh --sanitize [CTEST ARGS...]  AddressSanitizer and UndefinedBehaviorSanitizer
#                                         build in build-asan/, every test
#   ./test.sh --tsan [CTEST ARGS...]      ThreadSanitizer build in build-tsan/, the tests of
#                                         the code that runs threads (core, regions, window,
#                                         vistrel-stat's many-file counting)
#
# A sanitizer report fails the test it comes from. The suppression files in
# tests/sanitizers/ name only system libraries, never the project's code.
set -euo pipefail
cd "$(dirname "$0")"

mode=release
case "${1:-}" in
  --sanitize) mode=asan; shift ;;
  --tsan) mode=tsan; shift ;;
esac

./scripts/deps.sh

configure=(-G Ninja)
if command -v ccache >/dev/null; then configure+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
targets=()
ctest_args=()
supp="$PWD/tests/sanitizers"
case $mode in
  release)
    dir=build
    configure+=(-DCMAKE_BUILD_TYPE=Release)
    ;;
  asan)
    dir=build-asan
    # Debug keeps the assertions; -O1 keeps the run fast enough.
    configure+=(-DCMAKE_BUILD_TYPE=Debug -DVISTREL_BUILD_BENCH=OFF
      "-DCMAKE_CXX_FLAGS=-O1 -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
      "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined")
    export ASAN_OPTIONS=detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
    export LSAN_OPTIONS=suppressions=$supp/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ;;
  tsan)
    dir=build-tsan
    configure+=(-DCMAKE_BUILD_TYPE=Debug -DVISTREL_BUILD_BENCH=OFF
      "-DCMAKE_CXX_FLAGS=-O1 -fsanitize=thread -fno-omit-frame-pointer"
      "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread")
    export TSAN_OPTIONS=suppressions=$supp/tsan.supp:halt_on_error=1:second_deadlock_stack=1:print_suppressions=0
    # The core's counting threads, the regions split's threads, the window's
    # jobs (the count job's hand-off on its own too) and vistrel-stat's
    # counting of many files at a time (its inputs
    # test runs the program built here). The counting kernel's own tests run
    # one thread and take minutes here, and vistrel-stat's Ctrl+C test times
    # its signal for a normal start-up.
    # The instruction sets of a split's regions are named on its threads too.
    targets=(--target core_test regions_test formmain_test countjob_test vistrel_stat_inputs_test instruction_set_test)
    ctest_args=(-L '^(core_test|regions_test|formmain_test|countjob_test|vistrel_stat_inputs_test|instruction_set_test)$'
                -E '^Data/ByteCounterKinds[.]')
    ;;
esac

cmake -S . -B "$dir" "${configure[@]}" >/dev/null
cmake --build "$dir" "${targets[@]}"
export QT_QPA_PLATFORM=offscreen
cd "$dir"
ctest --output-on-failure --timeout 300 -j2 "${ctest_args[@]}" "$@"
