#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer on) and
# runs each on its seed corpus for SECONDS (default 600). Inputs that crash land in
# crashes/<target>/, where the fuzz_findings ctest test replays them; new interesting inputs go to
# a scratch folder, so the corpus kept here stays the small seed set.
# Usage: bench/fuzz/run.sh [SECONDS] [TARGET...]   (targets: settings replies lyrics tags)
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
SECONDS_EACH=${1:-600}
shift || true
TARGETS=("$@")
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=(settings replies lyrics tags)

"$ROOT/scripts/setup.sh" --fuzz || exit 1
BUILD=${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
CXX=clang++ cmake -S "$HERE" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build "$BUILD" -j2 || exit 1

SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT
export TMPDIR=$SCRATCH
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for target in "${TARGETS[@]}"; do
  mkdir -p "$SCRATCH/$target" "$HERE/crashes/$target"
  echo "== fuzz_$target for ${SECONDS_EACH}s"
  dict=()
  [ -f "$HERE/$target.dict" ] && dict=(-dict="$HERE/$target.dict")
  "$BUILD/fuzz_$target" -max_total_time="$SECONDS_EACH" -timeout=30 -rss_limit_mb=3072 -print_final_stats=1 "${dict[@]}" \
    -artifact_prefix="$HERE/crashes/$target/" "$SCRATCH/$target" "$HERE/corpus/$target" >"$SCRATCH/$target.log" 2>&1
  status=$?
  grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)' "$SCRATCH/$target.log" | tail -60
  [ "$status" -eq 0 ] || failed+=("$target")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "crashed: ${failed[*]} (inputs in $HERE/crashes/)"
  exit 1
fi
echo "no crash"
