#!/usr/bin/env bash
# Kills a process at a random moment while it saves the settings, again and again in one folder,
# and counts what each kill left: files that do not read back whole, temporary files left in the
# folder, and sets of config.ini and profiles that come from two different saves.
# A load (what the monitor and the configurator do at start) runs after every LOAD_EVERY-th kill:
# 1 as in ordinary use, 2 to let two crashed saves meet with no load between them.
# Usage: bench/settings_kill.sh [BUILD_DIR] [KILLS] [LOAD_EVERY]   (default build, 500, 1)
set -euo pipefail
saver=$(realpath "${1:-build}")/bench/settings_saver
kills=${2:-500}
load_every=${3:-1}
work=$(mktemp -d /tmp/settings-kill.XXXXXX)
trap 'rm -rf "$work"' EXIT

count() { awk -v key="$1" '$1 == key {print $2}' <<<"$2"; }

torn=0 temp=0 mixed=0 most_temp=0 kept_temp=0 kept_mixed=0 kept_torn=0 loads=0
for ((k = 1; k <= kills; k++)); do
  "$saver" save "$work" &
  pid=$!
  # 5 to 80 ms: past start-up, inside one of the saves.
  sleep "0.0$(printf '%02d' $((RANDOM % 76 + 5)))"
  kill -9 "$pid"
  wait "$pid" 2>/dev/null || true
  report=$("$saver" inspect "$work")
  n=$(count temp "$report")
  torn=$((torn + $(count torn "$report"))) mixed=$((mixed + $(count mixed "$report")))
  ((n > 0)) && temp=$((temp + 1))
  ((n > most_temp)) && most_temp=$n
  ((k % load_every == 0)) || continue
  "$saver" load "$work"
  loads=$((loads + 1))
  report=$("$saver" inspect "$work")
  kept=$(count temp "$report")
  ((kept > kept_temp)) && kept_temp=$kept
  kept_mixed=$((kept_mixed + $(count mixed "$report")))
  kept_torn=$((kept_torn + $(count torn "$report")))
done
left=$(find "$work" -name '*.tmp*' | wc -l)
bytes=$(find "$work" -name '*.tmp*' -printf '%s\n' | sort -n | tail -1)
echo "kills: $kills, loads: $loads (after every ${load_every}. kill)"
echo "torn files right after a kill: $torn (after the next load: $kept_torn)"
echo "kills that left temporary files: $temp (most right after a kill: $most_temp)"
echo "temporary files still there after the next load: at most $kept_temp; at the end $left (largest ${bytes:-0} bytes)"
echo "kills that left a mixed set: $mixed (still mixed after the next load: $kept_mixed)"
