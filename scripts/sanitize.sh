#!/usr/bin/env bash
# CI's second run: every test built with AddressSanitizer and UndefinedBehaviorSanitizer in its own
# folder (ccache keeps rebuilds short), then the whole ctest suite run there. A sanitizer report
# in our code fails the test that made it; the suppression files name only reports that start
# inside libraries we do not build (see each entry's reason).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
BUILD_DIR=${SANITIZE_BUILD_DIR:-build-asan}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_SANITIZE=ON >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"

# With no session bus, libdbus would start one by forking inside a threaded process; under the
# sanitizers that child can spin for ever on a lock another thread held at the fork. Tests that
# need a bus start their own.
export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent/lumora-no-bus}

SUPP=$PWD/scripts/sanitizers
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=0:strict_string_checks=0:print_suppressions=0"
export LSAN_OPTIONS="suppressions=$SUPP/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$SUPP/ubsan.supp"
exec xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" \
  -E '^packaging_check$' "$@"
