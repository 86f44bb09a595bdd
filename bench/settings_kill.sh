#!/usr/bin/env bash
# Kills a process at a random moment while it saves the settings, again and again in one folder,
# and counts what each kill left: files that do not read back whole, temporary files left in the
# folder, and sets of config.ini and profiles that come from two different saves.
# A load (what the monitor and the configurator do at start) runs between kills, as in real use.
# Usage: bench/settings_kill.sh [BUILD_DIR] [KILLS]   (default build, 500)
set -euo pipefail
saver=$(realpath "${1:-build}")/bench/settings_saver
kills=${2:-500}
work=$(mktemp -d /tmp/settings-kill.XXXXXX)
trap 'rm -rf "$work"' EXIT

torn=0 temp=0 mixed=0 most_temp=0 kept_temp=0 kept_mixed=0
for ((k = 1; k <= kills; k++)); do
  "$saver" save "$work" &
  pid=$!
  # 5 to 80 ms: past start-up, inside one of the saves.
  sleep "0.0$(printf '%02d' $((RANDOM % 76 + 5)))"
  kill -9 "$pid"
  wait "$pid" 2>/dev/null || true
  report=$("$saver" inspect "$work")
  t=$(awk '/^torn/ {print $2}' <<<"$report")
  n=$(awk '/^temp/ {print $2}' <<<"$report")
  m=$(awk '/^mixed/ {print $2}' <<<"$report")
  torn=$((torn + t)) mixed=$((mixed + m))
  ((n > 0)) && temp=$((temp + 1))
  ((n > most_temp)) && most_temp=$n
  "$saver" load "$work"
  report=$("$saver" inspect "$work")
  kept=$(awk '/^temp/ {print $2}' <<<"$report")
  ((kept > kept_temp)) && kept_temp=$kept
  kept_mixed=$((kept_mixed + $(awk '/^mixed/ {print $2}' <<<"$report")))
done
left=$(find "$work" -name '*.tmp*' | wc -l)
bytes=$(find "$work" -name '*.tmp*' -printf '%s\n' | sort -n | tail -1)
echo "kills: $kills"
echo "torn files: $torn"
echo "kills that left temporary files: $temp (most right after a kill: $most_temp)"
echo "temporary files still there after the next load: at most $kept_temp; at the end $left (largest ${bytes:-0} bytes)"
echo "kills that left a mixed set: $mixed (still mixed after the next load: $kept_mixed)"
