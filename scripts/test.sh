#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Lumas developers
# Builds Lumas and runs every test: one build with AddressSanitizer and UndefinedBehaviorSanitizer
# (warnings are errors) that runs the whole suite, clang-tidy over the program's code, a
# ThreadSanitizer build of the tests that start threads, and a bounded fuzzing run of the receive
# path and of the programme files (clang's libFuzzer) that first replays their corpora.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen

configure() {  # configure DIR [cmake options...]
  local dir="$1"
  shift
  # Light optimisation and line tables keep the sanitizer builds quick and their reports readable.
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DBUILD_TESTING=ON -DLUMAS_WERROR=ON "$@" >/dev/null
}

# Each stage says how long the whole has taken so far and what the stage before it took, in wall
# time and in CPU time (user+sys of every process it ran), so that a slow stage shows.
stage_times="$(mktemp)"
trap 'rm -f "$stage_times"' EXIT
stage_name="" stage_start=0 stage_cpu=0
stage() {
  local cpu
  times >"$stage_times"  # in this shell: its second line is what the finished children used
  cpu="$(sed -n 2p "$stage_times" | tr -d s |
    awk -F'[m ]' '{ printf "%.0f", $1 * 60 + $2 + $3 * 60 + $4 }')"
  if [ -n "$stage_name" ]; then
    echo "== $stage_name: $((SECONDS - stage_start)) s, CPU $((cpu - stage_cpu)) s"
  fi
  stage_name="$1" stage_start="$SECONDS" stage_cpu="$cpu"
  echo "== $1 (at $((SECONDS / 60)) min $((SECONDS % 60)) s, CPU $cpu s)"
}

stage "Formatting"
git -C "$root" ls-files '*.cpp' '*.h' | (cd "$root" && xargs clang-format --dry-run --Werror)

stage "Build with AddressSanitizer and UndefinedBehaviorSanitizer"
configure "$root/build" -DLUMAS_SANITIZE=address,undefined
cmake --build "$root/build" -j "$jobs"
stage "All tests, with AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

stage "clang-tidy"
"$root/scripts/tidy.sh" "$root/build"

stage "Fuzzing the receive path and the programme files (corpus replay, then 30 s each)"
"$root/scripts/fuzz.sh" 30

stage "Build of the threaded tests with ThreadSanitizer"
configure "$root/build-tsan" -DLUMAS_SANITIZE=thread -DLUMAS_BENCHMARKS=OFF
cmake --build "$root/build-tsan" -j "$jobs" --target lumas_threaded_tests
stage "Threaded tests, with ThreadSanitizer"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/tsan.supp" \
  ctest --test-dir "$root/build-tsan" --output-on-failure -L threaded -j "$jobs"
stage "Done"
