#!/usr/bin/env bash
# completion_test.sh SOURCE_DIR
# kestrava's bash completion offers the verbs, --json, the profile numbers and the running
# monitor's profile names, quoted; a name from a profile file is never run as a command.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "completion_test: $*" >&2; exit 1; }

# A stand-in for `kestrava status --json` with the names an imported profile could carry.
mkdir "$work/bin"
cat >"$work/bin/kestrava" <<JSON
#!/bin/sh
cat <<'END'
{
    "profiles": [
        {
            "game": "",
            "name": "My Raid",
            "number": 1
        },
        {
            "name": "#2",
        },
        {
            "name": "\$(touch $work/ran)",
        },
        {
            "name": "\`touch $work/ran\`",
        }
    ]
}
END
JSON
chmod +x "$work/bin/kestrava"

complete_line() {  # complete_line WORD... : the completions of the last word, one per line
  PATH=$work/bin:$PATH bash -c '
    source "$0"
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _kestrava
    printf "%s\n" "${COMPREPLY[@]}"' "$source_dir/packaging/bash-completion/kestrava" "$@"
}

[ "$(complete_line kestrava pro)" = profile ] || fail "verb"
[ "$(complete_line kestrava "" | tr '\n' ' ')" = "status profile apply watch open help " ] || fail "verbs"
[ "$(complete_line kestrava status --)" = --json ] || fail "--json"
[ "$(complete_line kestrava profile M)" = 'My\ Raid' ] || fail "a name with a blank: $(complete_line kestrava profile M)"
[ "$(complete_line kestrava profile '#')" = '\#2' ] || fail "a name starting a comment"
[ "$(complete_line kestrava profile 3)" = 3 ] || fail "numbers"
all=$(complete_line kestrava profile "")
[ "$(wc -l <<<"$all")" -eq 8 ] || fail "expected 4 numbers and 4 names: $all"
[ ! -e "$work/ran" ] || fail "a profile name was run as a command"
echo "completion_test: ok"
