#!/usr/bin/env bash
# Cost of the worst settings files: `kestrava-settings check` of each, and the monitor's start with
# that file as config.ini, every profile file and the macro library. Shapes: 16 MB of line ends
# (refused since line counts are bounded), and the costliest files still read: 16384 lines of
# section headers (every name kept) and of UTF-8 text (every line widened). Prints wall time,
# CPU time and peak resident size of each run.
# Usage: bench/worst_settings_file.sh [BIN_DIR]   (default build/bin)
set -euo pipefail
bin=$(realpath "${1:-build/bin}")
work=$(mktemp -d /tmp/kestrava-worst.XXXXXX)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen
unset KESTRAVA_DEBUG DISPLAY WAYLAND_DISPLAY

python3 - "$work" <<'PY'
import sys
folder, size, lines = sys.argv[1], 16 << 20, 16384
per = size // lines
open(f"{folder}/line-ends", "wb").write(b"\n" * size)
open(f"{folder}/sections", "wb").write((b"[" + b"x" * (per - 4) + b"]\r\n") * lines)
open(f"{folder}/utf8", "wb").write((b"k=\xc3\xa9" + b"x" * (per - 6) + b"\n") * lines)
PY

measure() {  # label, command...
  local label=$1; shift
  /usr/bin/time -f "$label: %e s wall, %U s user + %S s system, peak %M KB" "$@" >/dev/null 2>"$work/time" || true
  tail -n 1 "$work/time"
}

for shape in line-ends sections utf8; do
  measure "kestrava-settings check $shape" "$bin/kestrava-settings" check "$work/$shape"
  rm -rf "$work/run" "$work/config"
  mkdir -m 0700 "$work/run"
  mkdir -p "$work/config/Kestrava/config"
  for target in config.ini config/Default0.gkp config/Default1.gkp config/Default2.gkp config/Default3.gkp sequence.dat; do
    cp "$work/$shape" "$work/config/Kestrava/$target"
  done
  export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config
  "$bin/kestrava-sim" serve & pids+=($!)
  until "$bin/kestrava-sim" state >/dev/null 2>&1; do sleep 0.05; done
  # Start to end, asked to quit as soon as its mailbox answers: the settings are read before.
  ( until "$bin/kestrava-msg" post "Kestrava Monitor" 18 0 0 2>/dev/null; do sleep 0.05; done ) & asker=$!
  measure "Ostrum start and quit, $shape" "$bin/Ostrum" --device virtual
  kill "$asker" 2>/dev/null || true
  kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true; unset 'pids[-1]'
done
