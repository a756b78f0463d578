#!/usr/bin/env bash
# The udev rule read as udev reads it, against a table of devices: only USB serial
# adapters (ttyUSB, ttyACM) are given to the user at the seat, never the other ttys
# that USB devices bring (modem control ports, gadget consoles) nor non-USB ports.
#   udev-rule-test.sh RULES-FILE
set -uo pipefail
rules=$1

# Each device: kernel name, subsystem, the subsystems of its parents, and whether the
# rule must tag it "uaccess".
devices=(
    "ttyUSB0   tty        usb-serial,usb  yes"
    "ttyUSB17  tty        usb-serial,usb  yes"
    "ttyACM0   tty        usb             yes"
    "ttyACM3   tty        usb             yes"
    "ttyHS0    tty        usb             no"   # an hso modem's control port
    "ttyGS0    tty        usb             no"   # a gadget's serial console
    "ttyMI0    tty        usb             no"
    "ttyUSB0   usb-serial usb             no"   # the adapter's port, not its tty
    "ttyS0     tty        pnp             no"
    "ttyAMA0   tty        amba            no"
)

# udev's match: the value is a list of glob patterns joined by '|'.
matches() {
    local value=$1 patterns=$2 pattern
    local IFS='|'
    for pattern in $patterns; do
        # shellcheck disable=SC2053 # the pattern is a glob on purpose
        [[ $value == $pattern ]] && return 0
    done
    return 1
}

# The tags a rule line gives the device, on stdout; a key this reader does not know
# fails (2), so that the table is looked at again when the rule grows.
tags_of() {
    local line=$1 kernel=$2 subsystem=$3 parents=$4 tags=
    local -a pairs
    IFS=',' read -ra pairs <<<"$line"
    local pair key op value ok
    for pair in "${pairs[@]}"; do
        pair=${pair#"${pair%%[![:space:]]*}"}
        [[ $pair =~ ^([A-Z_]+)(==|!=|\+=|=)\"(.*)\"$ ]] || return 2
        key=${BASH_REMATCH[1]} op=${BASH_REMATCH[2]} value=${BASH_REMATCH[3]}
        case $key/$op in
        KERNEL/==) matches "$kernel" "$value" || return 0 ;;
        KERNEL/!=) matches "$kernel" "$value" && return 0 ;;
        SUBSYSTEM/==) matches "$subsystem" "$value" || return 0 ;;
        SUBSYSTEMS/==)
            ok=no
            for parent in $subsystem ${parents//,/ }; do matches "$parent" "$value" && ok=yes; done
            [ $ok = yes ] || return 0 ;;
        TAG/+=) tags+=" $value" ;;
        *) return 2 ;;
        esac
    done
    echo "$tags"
}

failures=0
rule_lines=$(grep -v '^[[:space:]]*\(#\|$\)' "$rules")
[ -n "$rule_lines" ] || { echo "no rule in $rules"; exit 1; }
for device in "${devices[@]}"; do
    read -r kernel subsystem parents expected <<<"$device"
    tagged=no
    while IFS= read -r line; do
        tags=$(tags_of "$line" "$kernel" "$subsystem" "$parents") || { echo "FAIL: cannot read: $line"; exit 1; }
        [[ " $tags " == *" uaccess "* ]] && tagged=yes
    done <<<"$rule_lines"
    if [ "$tagged" != "$expected" ]; then
        echo "FAIL: $kernel ($subsystem under $parents): uaccess $tagged, wanted $expected"
        failures=$((failures + 1))
    fi
done
[ $failures -eq 0 ] && echo "udev rule: ${#devices[@]} devices as wanted"
exit $((failures > 0))
