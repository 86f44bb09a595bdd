#!/usr/bin/env bash
# Races one save and one load of the same settings folder by two processes, as the configurator's
# Apply and the monitor's start (or the monitor's save and the configurator's start) can, started
# 0 to 30 ms apart in either order, and counts the lost updates: config.ini afterwards not holding
# what the save wrote (the load wrote back the older values it had read).
# Usage: bench/settings_race.sh [BUILD_DIR] [TRIALS]   (default build, 100)
set -euo pipefail
saver=$(realpath "${1:-build}")/bench/settings_saver
trials=${2:-100}
work=$(mktemp -d /tmp/settings-race.XXXXXX)
trap 'rm -rf "$work"' EXIT

"$saver" save-once "$work" 0
lost=0
for ((t = 1; t <= trials; t++)); do
  gap="0.0$(printf '%02d' $((RANDOM % 31)))"
  if ((RANDOM % 2)); then
    "$saver" load "$work" & first=$!
    sleep "$gap"
    "$saver" save-once "$work" "$t" & second=$!
  else
    "$saver" save-once "$work" "$t" & first=$!
    sleep "$gap"
    "$saver" load "$work" & second=$!
  fi
  wait "$first" "$second"
  config=$("$saver" inspect "$work" | awk '$1 == "config" {print $2}')
  ((config == t)) || lost=$((lost + 1))
done
echo "races: $trials, lost updates: $lost"
