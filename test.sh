#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and window tests, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen

scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd build && ctest --output-on-failure -j "$(nproc)")
scripts/check-install.sh build
scripts/check-package.sh build

scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DKAO_SANITIZE=ON -DKAO_BUILD_BENCH=OFF
# Qt's own libraries are not instrumented; their one-off allocations are not ours to report.
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$(nproc)")

scripts/fuzz.sh "${KAO_FUZZ_SECONDS:-30}"

# The Windows build under Wine: the rooms below Qt always; everything, the release zip's programs
# included, where Qt for Windows is in the cache (scripts/build-windows.sh puts it there).
scripts/check-windows.sh --if-cached
