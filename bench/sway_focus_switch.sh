#!/usr/bin/env bash
# Focus change to profile switch on a Wayland desktop: headless sway, two native Wayland windows
# (foot, and a copy of it under another path) bound to profiles 1 and 2, Ostrum with the virtual
# keyboard, and `kestrava-msg listen Kestrava` as the configurator. Each round gives the other
# window the focus and times from just before `swaymsg focus` starts to the "1224 N 20" the
# monitor posts. Then the CPU the monitor used over an idle stretch without focus changes.
# sway refuses root: as root the script runs itself again as nobody.
# Usage: bench/sway_focus_switch.sh [BIN_DIR] [ROUNDS] [IDLE_SECONDS]   (default build/bin, 40, 30)
set -euo pipefail
bin=$(realpath "${1:-build/bin}")
rounds=${2:-40}
idle=${3:-30}
if [ "$(id -u)" -eq 0 ]; then
  exec setpriv --reuid=65534 --regid=65534 --clear-groups bash "$(realpath "$0")" "$bin" "$rounds" "$idle"
fi
work=$(mktemp -d /tmp/sway-focus.XXXXXX)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 0700 "$work/run"
mkdir "$work/config"
export HOME=$work XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen
unset KESTRAVA_DEBUG DISPLAY

echo "output HEADLESS-1 resolution 800x600" > "$work/sway.config"
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c "$work/sway.config" >/dev/null 2>&1 &
pids+=($!)
until ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock >/dev/null 2>&1 && [ -e "$XDG_RUNTIME_DIR/wayland-1" ]; do sleep 0.05; done
export SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock) WAYLAND_DISPLAY=wayland-1 XDG_SESSION_TYPE=wayland

"$bin/kestrava-sim" serve & pids+=($!)
until "$bin/kestrava-sim" state >/dev/null 2>&1; do sleep 0.05; done
# First start writes the defaults; then the two games are bound.
"$bin/Ostrum" --device virtual & ostrum=$!
until "$bin/kestrava-msg" post "Kestrava Monitor" 0 99 0 2>/dev/null; do sleep 0.05; done
"$bin/kestrava-msg" post "Kestrava Monitor" 18 0 0
wait "$ostrum" || true
foot=$(realpath "$(command -v foot)")
cp "$foot" "$work/game-two"
sed -i "s|^GameFile=.*|GameFile=$foot\r|" "$work/config/Kestrava/config/Default1.gkp"
sed -i "s|^GameFile=.*|GameFile=$work/game-two\r|" "$work/config/Kestrava/config/Default2.gkp"

mkfifo "$work/heard"
"$bin/kestrava-msg" listen Kestrava > "$work/heard" & pids+=($!)
exec 3< "$work/heard"
"$bin/Ostrum" --device virtual & ostrum=$!; pids+=("$ostrum")
until "$bin/kestrava-msg" post "Kestrava Monitor" 0 99 0 2>/dev/null; do sleep 0.05; done

foot sleep 1000 >/dev/null 2>&1 & one=$!; pids+=("$one")
read -r -t 10 line <&3 && echo "first window: $line"
"$work/game-two" sleep 1000 >/dev/null 2>&1 & two=$!; pids+=("$two")
read -r -t 10 line <&3 && echo "second window: $line"

times=()
after_ipc=()
for ((round = 0; round < rounds; round++)); do
  if ((round % 2 == 0)); then target=$one; expect="1224 1 20"; else target=$two; expect="1224 2 20"; fi
  start=$(date +%s%N)
  swaymsg -q "[pid=$target] focus"
  focused=$(date +%s%N)
  read -r -t 5 line <&3 || { echo "round $round: no switch posted"; exit 1; }
  done_at=$(date +%s%N)
  [ "$line" = "$expect" ] || { echo "round $round: heard '$line', expected '$expect'"; exit 1; }
  times+=($(( (done_at - start) / 1000 )))
  after_ipc+=($(( (done_at - focused) / 1000 )))
done
median() { printf '%s\n' "$@" | sort -n | awk '{ t[NR] = $1 } END { printf "%.1f", t[int((NR + 1) / 2)] / 1000 }'; }
echo "of which after swaymsg had returned (sway had focused the window): median $(median "${after_ipc[@]}") ms"
echo "load average while measuring: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%s\n' "${times[@]}" | sort -n | awk -v n="$rounds" '
  { t[NR] = $1; sum += $1 }
  END { printf "focus change to profile switch posted, %d rounds: median %.1f ms, 90th %.1f ms, max %.1f ms, mean %.1f ms\n",
        n, t[int((n + 1) / 2)] / 1000, t[int(n * 0.9)] / 1000, t[n] / 1000, sum / n / 1000 }'

ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$ostrum/stat"; }
before=$(cpu)
sleep "$idle"
after=$(cpu)
awk -v d=$((after - before)) -v t="$ticks" -v s="$idle" \
  'BEGIN { printf "monitor CPU over %d s without focus changes: %.2f s = %.3f%% of one core\n", s, d / t, 100 * d / t / s }'
