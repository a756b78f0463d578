#!/usr/bin/env bash
# The udev rule read as udev reads it, against a table of devices: only the USB serial
# adapters and boards of AVR work (by driver, and ttyACM by the boards' vendors) are
# given to the user at the seat, never the other ttys that USB devices bring (a modem's
# AT and control ports, gadget consoles) nor non-USB ports.
#   udev-rule-test.sh RULES-FILE
set -uo pipefail
rules=$1

# Each device: kernel name, subsystem, its parents from the nearest up (each
# subsystem:driver:idVendor, "-" for none), and whether the rule must tag it "uaccess".
# udev matches SUBSYSTEMS, DRIVERS and ATTRS of one rule on one and the same parent.
devices=(
    "ttyUSB0   tty        usb-serial:ftdi_sio:-,usb:ftdi_sio:-,usb:usb:0403          yes"
    "ttyUSB17  tty        usb-serial:ch341-uart:-,usb:ch341:-,usb:usb:1a86           yes"
    "ttyUSB3   tty        usb-serial:cp210x:-,usb:cp210x:-,usb:usb:10c4              yes"
    "ttyUSB4   tty        usb-serial:pl2303:-,usb:pl2303:-,usb:usb:067b              yes"
    "ttyUSB2   tty        usb-serial:option1:-,usb:option:-,usb:usb:12d1             no"  # a modem's AT port
    "ttyUSB5   tty        usb-serial:qcserial:-,usb:qcserial:-,usb:usb:1199          no"  # a modem's control port
    "ttyACM0   tty        usb:cdc_acm:-,usb:usb:2341                                 yes"
    "ttyACM1   tty        usb:cdc_acm:-,usb:usb:2a03                                 yes"
    "ttyACM3   tty        usb:cdc_acm:-,usb:usb:1b4f                                 yes"
    "ttyACM4   tty        usb:cdc_acm:-,usb:usb:12d1                                 no"  # a USB modem
    "ttyACM5   tty        usb:cdc_acm:-,usb:usb:1bc7                                 no"  # a USB modem
    "ttyHS0    tty        usb:hso:-,usb:usb:0af0                                     no"  # an hso modem's control port
    "ttyGS0    tty        usb:g_serial:-,usb:usb:1d6b                                no"  # a gadget's serial console
    "ttyMI0    tty        usb:mos7720:-,usb:usb:9710                                 no"
    "ttyUSB0   usb-serial usb:ftdi_sio:-,usb:usb:0403                                no"  # the adapter's port, not its tty
    "ttyS0     tty        pnp:serial:-                                               no"
    "ttyAMA0   tty        amba:uart-pl011:-                                          no"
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

# Whether one parent (subsystem:driver:vendor) matches every parent key of a line.
parent_matches() {
    local parent=$1 subsystems=$2 drivers=$3 vendors=$4 subsystem driver vendor
    IFS=':' read -r subsystem driver vendor <<<"$parent"
    { [ -z "$subsystems" ] || matches "$subsystem" "$subsystems"; } &&
        { [ -z "$drivers" ] || matches "$driver" "$drivers"; } &&
        { [ -z "$vendors" ] || matches "$vendor" "$vendors"; }
}

# The tags a rule line gives the device, on stdout; a key this reader does not know
# fails (2), so that the table is looked at again when the rule grows.
tags_of() {
    local line=$1 kernel=$2 subsystem=$3 parents=$4 tags=
    local -a pairs
    IFS=',' read -ra pairs <<<"$line"
    local pair key op value subsystems= drivers= vendors= parent ok
    for pair in "${pairs[@]}"; do
        pair=${pair#"${pair%%[![:space:]]*}"}
        [[ $pair =~ ^([A-Z_]+(\{idVendor\})?)(==|!=|\+=|=)\"(.*)\"$ ]] || return 2
        key=${BASH_REMATCH[1]} op=${BASH_REMATCH[3]} value=${BASH_REMATCH[4]}
        case $key/$op in
        KERNEL/==) matches "$kernel" "$value" || return 0 ;;
        KERNEL/!=) matches "$kernel" "$value" && return 0 ;;
        SUBSYSTEM/==) matches "$subsystem" "$value" || return 0 ;;
        SUBSYSTEMS/==) subsystems=$value ;;
        DRIVERS/==) drivers=$value ;;
        "ATTRS{idVendor}/==") vendors=$value ;;
        TAG/+=) tags+=" $value" ;;
        *) return 2 ;;
        esac
    done
    if [ -n "$subsystems$drivers$vendors" ]; then
        ok=no
        for parent in ${parents//,/ }; do
            parent_matches "$parent" "$subsystems" "$drivers" "$vendors" && ok=yes
        done
        [ $ok = yes ] || return 0
    fi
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
