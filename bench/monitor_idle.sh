#!/usr/bin/env bash
# Idle cost of the monitor: Ostrum with the virtual keyboard attached and a game bound to each of
# the four profiles, under Xvfb with a window manager and an active window when they are there
# (so every tick of the foreground watcher makes a real look-up). Prints the time from start to
# the messenger endpoint being ready, the CPU used over an idle minute and the resident size.
# Usage: bench/monitor_idle.sh [BIN_DIR] [SECONDS]   (default build/bin, 60)
set -euo pipefail
bin=$(realpath "${1:-build/bin}")
seconds=${2:-60}
work=$(mktemp -d /tmp/ostrum-idle.XXXXXX)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 0700 "$work/run"
mkdir "$work/config"
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen
unset KESTRAVA_DEBUG DISPLAY

if command -v Xvfb >/dev/null && command -v matchbox-window-manager >/dev/null; then
  exec 3< <(Xvfb -displayfd 1 -screen 0 640x480x24 -nolisten tcp 2>/dev/null & echo "pid $!")
  read -r _ xpid <&3; pids+=("$xpid")
  read -r display <&3
  export DISPLAY=:$display
  matchbox-window-manager -use_titlebar no 2>/dev/null & pids+=($!)
  command -v xmessage >/dev/null && { xmessage -geometry 200x100 "game" & pids+=($!); }
  echo "display: $DISPLAY (Xvfb, matchbox, an active window)"
else
  echo "display: none (foreground look-ups return at once)"
fi

"$bin/kestrava-sim" serve & pids+=($!)
until "$bin/kestrava-sim" state >/dev/null 2>&1; do sleep 0.05; done

# First start writes the defaults; then every profile gets a game that is not running.
"$bin/Ostrum" --device virtual & ostrum=$!
until "$bin/kestrava-msg" post "Kestrava Monitor" 0 99 0 2>/dev/null; do sleep 0.05; done
"$bin/kestrava-msg" post "Kestrava Monitor" 18 0 0
wait "$ostrum" || true
for n in 0 1 2 3; do
  sed -i "s|^GameFile=.*|GameFile=/opt/games/game$n/bin/game$n\r|" "$work/config/Kestrava/config/Default$n.gkp"
done

start=$(date +%s%N)
"$bin/Ostrum" --device virtual & ostrum=$!; pids+=("$ostrum")
until "$bin/kestrava-msg" post "Kestrava Monitor" 0 99 0 2>/dev/null; do sleep 0.005; done
ready=$(date +%s%N)
echo "start to endpoint ready: $(( (ready - start) / 1000000 )) ms"

sleep 5  # let the start-up settle
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$ostrum/stat"; }
before=$(cpu)
sleep "$seconds"
after=$(cpu)
awk -v d=$((after - before)) -v t="$ticks" -v s="$seconds" \
  'BEGIN { printf "CPU over %d s idle: %.2f s = %.3f%% of one core\n", s, d / t, 100 * d / t / s }'
grep -E '^(VmRSS|VmHWM|Threads)' "/proc/$ostrum/status"
