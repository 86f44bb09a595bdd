# Sourced by the install tests: expected_list BUILD_DIR prints the sorted expected file list.
expected_list() {
  local build_dir=$1 here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  {
    grep -v '^#' "$here/expected_files.txt"
    (cd "$build_dir/bin" && find Skins lang -type f) | sed 's|^|/usr/lib/kestrava/|'
  } | LC_ALL=C sort
}
# The programs users call by name, each a link into the private folder.
path_programs="Ostrum Varnel kestrava-doctor kestrava-msg kestrava-settings kestrava-sim"
