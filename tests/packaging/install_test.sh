#!/usr/bin/env bash
# install_test.sh BUILD_DIR SOURCE_DIR
# Installs the built tree into a staging folder (DESTDIR, prefix /usr), checks the file list and
# that the links on the PATH reach the programs and their data, then uninstalls and checks that
# nothing is left but what was there before.
set -euo pipefail
build_dir=$(cd "$1" && pwd)
source_dir=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/expected_list.sh"
work=$(mktemp -d)
stage=$work/stage
fail() { echo "install_test: $*" >&2; exit 1; }

save_install_records "$build_dir" "$work"
trap 'restore_install_records; rm -rf "$work"' EXIT
rm -f "$build_dir/install_created_dirs.txt"

# What was there before the install: a folder with another program's entry, and an empty one.
mkdir -p "$stage/usr/share/applications" "$stage/etc/xdg/autostart"
echo "[Desktop Entry]" >"$stage/usr/share/applications/other.desktop"
# A file outside the prefix that a manifest may name (cpack writes its own paths into it).
mkdir -p "$stage/opt/other" && echo other >"$stage/opt/other/file"
before=$(cd "$stage" && find . | LC_ALL=C sort)

DESTDIR=$stage cmake --install "$build_dir" --prefix /usr >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "install failed"; }
(cd "$stage" && find . \( -type f -o -type l \) ! -name other.desktop ! -path ./opt/other/file | sed 's|^\.||' | LC_ALL=C sort) >"$work/actual"
expected_list "$build_dir" >"$work/expected"
diff -u "$work/expected" "$work/actual" || fail "installed files differ from the expected list (- expected, + installed)"

# Each icon of the set has the size its folder names.
for icon in "$stage"/usr/share/icons/hicolor/*/apps/kestrava.png "$stage/usr/lib/kestrava/kestrava.png"; do
  size=$(basename "$(dirname "$(dirname "$icon")")")
  [ "$icon" = "$stage/usr/lib/kestrava/kestrava.png" ] && size=128x128
  file -b "$icon" | grep -q "^PNG image data, ${size/x/ x }," || fail "$icon is not a ${size} PNG: $(file -b "$icon")"
done

for program in $path_programs; do
  link=$stage/usr/bin/$program
  [ -L "$link" ] || fail "/usr/bin/$program is not a link"
  [ "$(readlink -f "$link")" = "$stage/usr/lib/kestrava/$program" ] || fail "/usr/bin/$program leads elsewhere"
  [ -x "$stage/usr/lib/kestrava/$program" ] || fail "$program is not executable"
done
# Through its link a program finds its own folder (Qt reads /proc/self/exe): the configurator,
# started through bin/Varnel, starts the monitor from lib/kestrava/ even with no bin/Ostrum link.
runtime=$(mktemp -d) && chmod 700 "$runtime"
mv "$stage/usr/bin/Ostrum" "$work/Ostrum.link"
(cd / && exec env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" HOME="$runtime" XDG_CONFIG_HOME="$runtime" \
  KESTRAVA_DEVICE=virtual "$stage/usr/bin/Varnel" >/dev/null 2>&1) &
varnel=$!
monitor=""
for _ in $(seq 600); do  # up to 30 s: sanitizer builds start slowly
  for pid in $(pgrep -x Ostrum || true); do
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$stage/usr/lib/kestrava/Ostrum" ] && monitor=$pid
  done
  [ -n "$monitor" ] && break
  sleep 0.05
done
kill "$varnel" $monitor 2>/dev/null || true
wait "$varnel" 2>/dev/null || true
for _ in $(seq 100); do [ -n "$monitor" ] && kill -0 "$monitor" 2>/dev/null && sleep 0.05 || break; done
mv "$work/Ostrum.link" "$stage/usr/bin/Ostrum"
rm -rf "$runtime"
[ -n "$monitor" ] || fail "Varnel started through its link did not start Ostrum from its own folder"

printf "\n/opt/other/file\n" >>"$build_dir/install_manifest.txt"  # the manifest has no final line end
DESTDIR=$stage cmake -DMANIFEST="$build_dir/install_manifest.txt" \
  -DCREATED_DIRS="$build_dir/install_created_dirs.txt" -DPREFIX=/usr -DOWN_DIRS=/etc/xdg/autostart -P "$source_dir/packaging/Uninstall.cmake" \
  >"$work/uninstall.log" 2>&1 || { cat "$work/uninstall.log"; fail "uninstall failed"; }
after=$(cd "$stage" && find . | LC_ALL=C sort)
diff -u <(echo "$before") <(echo "$after") || fail "the uninstall left this behind (+) or removed this (-)"
echo "install_test: $(wc -l <"$work/expected") files installed and removed again"
