#!/usr/bin/env bash
# The shipped rule passes the check; rules with the faults the check exists for do not.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
rule=$1
check=$here/check_udev_rule.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bash "$check" "$rule"

good='SUBSYSTEM=="hidraw", ATTRS{idVendor}=="1d57", ATTRS{idProduct}=="5e13", TAG+="uaccess"'
bad_cases=(
  'SUBSYSTEM=="hidraw", ATTRS{idVendor}=="1d57", ATTRS{idProduct}=="5e13", TAG+="uaccess", MODE="0666"'
  'SUBSYSTEM=="hidraw", ATTRS{idVendor}=="1d57", ATTRS{idProduct}=="5e13", TAG+="uaccess", MODE="0662"'
  'SUBSYSTEM=="hidraw", ATTRS{idVendor}=="1d57", ATTRS{idProduct}=="5e14", TAG+="uaccess"'
  'SUBSYSTEM=="hidraw", ATTRS{idVendor}=="1D58", ATTRS{idProduct}=="5e13", TAG+="uaccess"'
  'SUBSYSTEM=="usb", ATTRS{idVendor}=="1d57", ATTRS{idProduct}=="5e13", TAG+="uaccess"'
  'SUBSYSTEM=="hidraw", ATTRS{idVendor}=="1d57", ATTRS{idProduct}=="5e13"'
  'SUBSYSTEM=="hidraw", ATTRS{idVendor}=="1d57", ATTRS{idProduct}=="5e13", TAG+="uaccess", GROUP="plugdev"'
  'SUBSYSTEM=="hidraw", ATTRS{idVendor}=="1d57", ATTRS{idProduct}=="5e13", ATTRS{bInterfaceNumber}=="00", TAG+="uaccess"'
  'SUBSYSTEM=="hidraw", ATTRS{idVendor}=="1d57" ATTRS{idProduct}=="5e13", TAG+="uaccess"'
  'SUBSYSTEM=="hidraw", ATTRS{idVendor}=="1d57", ATTRS{idProduct}=="5e13", TAG+="uaccess'
  'SUBSYSTEM=="hidraw", ATTRS{idVendor}=="1d57", ATTRS{idProduct}=="5e13", TAGS+="uaccess", MOD="0600"'
)
printf '# comment\n\n%s\n' "$good" >"$work/good.rules"
bash "$check" "$work/good.rules" >/dev/null
for i in "${!bad_cases[@]}"; do
  printf '%s\n' "${bad_cases[$i]}" >"$work/bad$i.rules"
  if bash "$check" "$work/bad$i.rules" 2>>"$work/reasons"; then
    echo "udev_rule_test: the check let through: ${bad_cases[$i]}" >&2
    exit 1
  fi
done
cat "$work/reasons"
echo "udev_rule_test: ${#bad_cases[@]} faulty rules refused"
