# Sourced by the install tests.

# expected_list BUILD_DIR prints the sorted expected file list.
expected_list() {
  local build_dir=$1 here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  {
    grep -v '^#' "$here/expected_files.txt"
    (cd "$build_dir/bin" && find Skins lang -type f) | sed 's|^|/usr/lib/kestrava/|'
  } | LC_ALL=C sort
}
# The programs users call by name, each a link into the private folder.
path_programs="Ostrum Varnel kestrava kestrava-doctor kestrava-msg kestrava-settings kestrava-sim"

# Installs (cpack's too) write records into the build folder; a real install's records must
# survive the tests. save_install_records BUILD_DIR WORK_DIR, then restore_install_records.
install_records="install_manifest.txt install_created_dirs.txt"
save_install_records() {
  records_build=$1 records_work=$2
  local record
  for record in $install_records; do
    if [ -e "$records_build/$record" ]; then cp -p "$records_build/$record" "$records_work/$record.saved"; fi
  done
}
restore_install_records() {
  local record
  for record in $install_records; do
    rm -f "$records_build/$record"
    if [ -e "$records_work/$record.saved" ]; then mv "$records_work/$record.saved" "$records_build/$record"; fi
  done
}
