#!/usr/bin/env bash
# desktop_scripts_test.sh SOURCE_DIR
# The KWin script and the GNOME Shell extension parse, call the monitor's service by its names,
# and the extension's metadata names the folder it is installed in.
set -euo pipefail
source_dir=$1
kwin=$source_dir/packaging/kwin/kestrava-foreground.js
extension_dir=$source_dir/packaging/gnome-shell/kestrava-foreground@kestrava.org
fail() { echo "desktop_scripts_test: $*" >&2; exit 1; }
command -v node >/dev/null || fail "node is not installed (scripts/setup installs nodejs)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

node --check "$kwin" || fail "$kwin does not parse"
# The extension is an ES module.
cp "$extension_dir/extension.js" "$work/extension.mjs"
node --check "$work/extension.mjs" || fail "extension.js does not parse"
uuid=$(node -e 'console.log(JSON.parse(require("fs").readFileSync(process.argv[1])).uuid)' "$extension_dir/metadata.json") \
  || fail "metadata.json does not parse"
[ "$uuid" = "$(basename "$extension_dir")" ] || fail "metadata uuid $uuid is not the folder's name"
for file in "$kwin" "$extension_dir/extension.js"; do
  for name in org.kestrava.Ostrum /Foreground org.kestrava.Foreground Activated; do
    grep -qF "'$name'" "$file" || grep -qF "\"$name\"" "$file" || fail "$file does not call $name"
  done
done
echo "desktop_scripts_test: the KWin script and the Shell extension are sound"
