#!/usr/bin/env bash
# check_udev_rule.sh RULEFILE
# Parses a udev rule file the way udevd splits it (one rule a line, "KEY[{attr}]OP\"value\""
# pairs separated by commas) and checks that the keyboard's rule matches hidraw nodes of
# 1d57:5e13, hands them to the logged-in user with TAG+="uaccess" and never makes them world-writable.
# udevadm of Debian 12 has no "verify", and udevd may be absent, hence this parse.
set -uo pipefail
rule_file=$1
fail() { echo "check_udev_rule: $rule_file: $*" >&2; exit 1; }
[ -f "$rule_file" ] || fail "no such file"

keyboard_rules=0
line_number=0
while IFS= read -r line || [ -n "$line" ]; do
  line_number=$((line_number + 1))
  # Blank lines and comments; a trailing backslash would join lines, which we do not use.
  [[ "$line" =~ ^[[:space:]]*(#|$) ]] && continue
  [[ "$line" == *'\' ]] && fail "line $line_number: continued lines are not expected"
  rest=$line
  declare -A match=() assign=()
  tags=""
  while [ -n "$rest" ]; do
    pair_re='^[[:space:]]*([A-Z_]+)(\{([A-Za-z0-9_./-]+)\})?[[:space:]]*(==|!=|\+=|-=|:=|=)[[:space:]]*"([^"]*)"[[:space:]]*(,|$)(.*)$'
    [[ "$rest" =~ $pair_re ]] || fail "line $line_number: cannot parse near: $rest"
    key=${BASH_REMATCH[1]}; attr=${BASH_REMATCH[3]}; op=${BASH_REMATCH[4]}; value=${BASH_REMATCH[5]}
    rest=${BASH_REMATCH[7]}
    [ -n "$attr" ] && key="$key{$attr}"
    case "$key" in
      ACTION|DEVPATH|KERNEL|KERNELS|NAME|SYMLINK|SUBSYSTEM|SUBSYSTEMS|DRIVER|DRIVERS|ATTR{*}|ATTRS{*}|ENV{*}|TAG|TAGS|TEST|PROGRAM|RESULT|OWNER|GROUP|MODE|RUN|RUN{*}|LABEL|GOTO|IMPORT{*}|OPTIONS|SYSCTL{*}|CONST{*}|SECLABEL{*}) ;;
      *) fail "line $line_number: unknown key $key" ;;
    esac
    if [ "$op" = "==" ] || [ "$op" = "!=" ]; then
      match[$key]="$op$value"
    else
      assign[$key]="$op$value"
      [ "$key" = TAG ] && tags="$tags $op$value"
    fi
    if [ "$key" = MODE ]; then
      [[ "$value" =~ ^0?[0-7]{3}$ ]] || fail "line $line_number: MODE \"$value\" is not an octal mode"
      others=${value: -1}
      (( (others & 2) == 0 )) || fail "line $line_number: MODE \"$value\" lets every user write the keyboard"
    fi
  done
  [ "${match[ATTRS{idVendor}]:-}" = "==1d57" ] || fail "line $line_number: does not match ATTRS{idVendor}==\"1d57\""
  [ "${match[ATTRS{idProduct}]:-}" = "==5e13" ] || fail "line $line_number: does not match ATTRS{idProduct}==\"5e13\""
  [ "${match[SUBSYSTEM]:-}" = "==hidraw" ] || fail "line $line_number: does not match SUBSYSTEM==\"hidraw\""
  # Both collections are hidraw nodes of the one USB device: no interface or node number may narrow it.
  for narrowing in KERNEL 'ATTRS{bInterfaceNumber}' KERNELS; do
    [ -z "${match[$narrowing]:-}" ] || fail "line $line_number: $narrowing narrows the rule to one collection"
  done
  [[ "$tags" == *'+=uaccess'* ]] || fail "line $line_number: lacks TAG+=\"uaccess\""
  [ -z "${assign[GROUP]:-}${assign[OWNER]:-}" ] || fail "line $line_number: hands the keyboard to a fixed group or owner"
  keyboard_rules=$((keyboard_rules + 1))
  unset match assign
done <"$rule_file"
[ "$keyboard_rules" -ge 1 ] || fail "no rule"
echo "check_udev_rule: $rule_file: $keyboard_rules rule(s) good"
