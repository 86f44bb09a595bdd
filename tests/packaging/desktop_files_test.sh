#!/usr/bin/env bash
# desktop_files_test.sh SOURCE_DIR
# The menu entry and the autostart entry are valid desktop files, start programs the install puts
# on the PATH, and name an icon the install provides.
set -euo pipefail
source_dir=$1
menu=$source_dir/packaging/kestrava-varnel.desktop
autostart=$source_dir/packaging/kestrava-ostrum.desktop
fail() { echo "desktop_files_test: $*" >&2; exit 1; }

for file in "$menu" "$autostart"; do
  out=$(desktop-file-validate "$file" 2>&1) || fail "$file: $out"
  # Hints are fine; warnings and errors are not.
  if grep -qiE 'warning|error' <<<"$out"; then fail "$file: $out"; fi
done
value() { sed -n "s/^$2=//p" "$1" | head -n 1; }
[ "$(value "$menu" Exec)" = Varnel ] || fail "the menu entry does not start Varnel"
[ "$(value "$autostart" Exec)" = Ostrum ] || fail "the autostart entry does not start Ostrum"
[ "$(value "$menu" Icon)" = kestrava ] && [ "$(value "$autostart" Icon)" = kestrava ] || fail "icon is not kestrava"
# The configurator is a menu item; the monitor is not one (it is only started at login).
[ "$(value "$menu" NoDisplay)" != true ] || fail "the menu entry is hidden"
[ "$(value "$autostart" NoDisplay)" = true ] || fail "the monitor shows up in the menu"
grep -q 'HardwareSettings' "$menu" || fail "the menu entry is not under the hardware settings"
echo "desktop_files_test: both entries valid"
