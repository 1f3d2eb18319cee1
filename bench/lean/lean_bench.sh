#!/usr/bin/env bash
# Memory and CPU of the signed-in program beside its floor, in one run: starts a virtual X server
# and a PulseAudio null sink of its own, then bench/lean/lean_bench (see its header for options).
# LUMORA_PROGRAM in the environment measures another build of the program (or a wrapper of it).
# Usage: bench/lean/lean_bench.sh [BUILD_DIR] [--rounds N] [--cpu-seconds S] [--loop SONGS] [--breakdown]
set -euo pipefail
BUILD=$(realpath "${1:-build}")
shift || true
if [[ -z "${LEAN_BENCH_DISPLAY_READY:-}" ]]; then
  LEAN_BENCH_DISPLAY_READY=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$BUILD" "$@"
fi

runtime=$(mktemp -d)
export XDG_RUNTIME_DIR=$runtime
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no -L module-null-sink \
  -L "module-native-protocol-unix socket=$runtime/sock auth-anonymous=1" >"$runtime/pulse.log" 2>&1 &
pulse=$!
trap 'kill "$pulse"; wait "$pulse" 2>/dev/null; rm -rf "$runtime"' EXIT
export PULSE_SERVER=unix:$runtime/sock
for _ in $(seq 100); do [[ -S $runtime/sock ]] && break; sleep 0.1; done

export LEAN_BENCH_MEMORY_MAP=${LEAN_BENCH_MEMORY_MAP:-$(dirname "$(realpath "$0")")/memory_map.py}
uptime
"$BUILD/bench/lean/lean_bench" "${LUMORA_PROGRAM:-$BUILD/src/lumora}" "$BUILD/bench/lean/floor_player" "$@"
uptime
