#!/usr/bin/env bash
# deb_test.sh BUILD_DIR
# Builds the Debian package from the built tree and checks its files, links, dependencies and
# maintainer scripts.
set -euo pipefail
build_dir=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/expected_list.sh"
work=$(mktemp -d)
save_install_records "$build_dir" "$work"
trap 'restore_install_records; rm -rf "$work"' EXIT
fail() { echo "deb_test: $*" >&2; exit 1; }

cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/*.deb)

# Entries: "perm owner size date time ./path" or "... ./path -> target"; folders end in /.
dpkg-deb -c "$deb" | awk '{ $1=$2=$3=$4=$5=""; sub(/^ +/, ""); print }' >"$work/entries"
grep -v '/$' "$work/entries" | sed -e 's/ -> .*//' -e 's|^\.||' | LC_ALL=C sort >"$work/actual"
expected_list "$build_dir" >"$work/expected"
diff -u "$work/expected" "$work/actual" || fail "the package's files differ from the expected list (- expected, + packaged)"

for program in $path_programs; do
  grep -qxF "./usr/bin/$program -> ../lib/kestrava/$program" "$work/entries" ||
    fail "/usr/bin/$program is not a link to ../lib/kestrava/$program"
done
# Owned by root, and nothing writable by others.
dpkg-deb -c "$deb" | awk '$2 != "root/root" || substr($1, 9, 1) == "w" && substr($1, 1, 1) != "l"' >"$work/odd"
[ ! -s "$work/odd" ] || { cat "$work/odd"; fail "entries not owned by root or writable by others"; }

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libhidapi-hidraw0 libudev1 libxcb1 libxcb-ewmh2 qt6-qpa-plugins; do
  grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
# Nothing the programs do not use at run time.
for unused in libqt6network6 libqt6test6 libqt6concurrent6 libgtest libgmock libbenchmark libhidapi-libusb0 libgl1 libopengl0 libglx0 libqt6svg6; do
  ! grep -qE "(^|, )$unused( |,|$)" <<<"$depends" || fail "Depends names $unused, which nothing uses: $depends"
done

dpkg-deb --ctrl-tarfile "$deb" | tar -t -v -f - >"$work/control"
for script in postinst postrm; do
  grep -qE "^-rwxr-xr-x .* \./$script$" "$work/control" || fail "$script is missing or not executable"
done
mkdir "$work/ctrl" && dpkg-deb -e "$deb" "$work/ctrl"
grep -q 'udevadm control --reload-rules' "$work/ctrl/postinst" || fail "postinst does not reload the udev rules"
grep -q 'udevadm trigger' "$work/ctrl/postinst" || fail "postinst does not re-trigger the keyboard"
# Files under /etc are conffiles, and no file elsewhere is.
grep -E '^\./etc/.*[^/]$' "$work/entries" | sed 's|^\.||' | LC_ALL=C sort >"$work/etc_files"
LC_ALL=C sort "$work/ctrl/conffiles" 2>/dev/null | diff -u "$work/etc_files" - || fail "conffiles differ from the files under /etc"
echo "deb_test: $(basename "$deb"), Installed-Size $(dpkg-deb -f "$deb" Installed-Size) KiB, Depends: $depends"
