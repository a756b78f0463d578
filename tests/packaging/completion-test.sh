#!/usr/bin/env bash
# The bash completion against the real programs: options and commands from --help,
# port names from the listing (virtual and a running tavlik-sim), files for FILE.
#   completion-test.sh COMPLETION-SCRIPT TAVLIK-CLI TAVLIK-SIM
set -uo pipefail
script=$1 cli=$2 sim=$3

source /usr/share/bash-completion/bash_completion || { echo "bash-completion is not installed"; exit 1; }
source "$script"

scratch=$(mktemp -d)
sim_pid=
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# Completes the words given, the last being the one under the cursor; the program is
# called by its name, as typed, through PATH.
bin=$scratch/bin
mkdir -p "$bin"
ln -s "$cli" "$bin/tavlik-cli"
ln -s "$sim" "$bin/tavlik-sim"
PATH=$bin:$PATH
complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _tavlik "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

failed=0 passed=0
expect() { # expect "WANTED" WORDS...
    local wanted=$1
    shift
    local got
    got=$(complete_words "$@")
    if [ "$got" = "$wanted" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: '$*<Tab>' gave '$got', wanted '$wanted'"
    fi
}

touch "$scratch/app.hex" "$scratch/app_eep.hex"
sim_state=$scratch/board.state

expect "virtual" tavlik-cli -p vi
expect "virtual" tavlik-cli --port vi
expect "virtual,virtual" tavlik-cli -p virtual,vi
expect "--baud" tavlik-cli --ba
expect "--fast --force" tavlik-cli --f
expect "verify-eeprom verify-program version" tavlik-cli -p virtual ve
expect "write-eeprom write-lock write-program" tavlik-cli -p virtual version wr
expect "" tavlik-cli version --
expect "blb11 blb12" tavlik-cli --yes write-lock blb1
expect "arduino" tavlik-cli --loader ar
expect "auto" tavlik-cli --loader au
expect "detect" tavlik-cli -p virtual de
expect "none" tavlik-cli --reset n
expect "$scratch/app.hex $scratch/app_eep.hex" tavlik-cli write-program "$scratch/app"
expect "$scratch/app_eep.hex" tavlik-cli hex-info-eeprom "$scratch/app_"
expect "--state --stray --stray-byte" tavlik-sim --st
expect "" tavlik-sim --state "$scratch/bo" # no file yet: nothing to offer
touch "$sim_state"
expect "$sim_state" tavlik-sim --state "$scratch/bo"

# A running simulator is offered among the ports by its registration.
"$sim" --instant >/dev/null 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
    [ -e "$XDG_RUNTIME_DIR/tavlik/sim0" ] && break
    sleep 0.05
done
expect "$XDG_RUNTIME_DIR/tavlik/sim0" tavlik-cli -p "$XDG_RUNTIME_DIR/tavlik/s"

echo "completion: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
