#!/usr/bin/env bash
# Each manual page against its program: every option that --help lists is in the page,
# and the sections that --help lacks are there too.
#   manual-pages-test.sh PROGRAM PAGE [PROGRAM PAGE ...]
set -uo pipefail
failed=0 passed=0
check() { # check CONDITION-TEXT COMMAND...
    local what=$1
    shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $what"; fi
}
while [ $# -ge 2 ]; do
    program=$1 page=$2
    shift 2
    name=$(basename "$program")
    text=$(MANWIDTH=200 man -l "$page" 2>/dev/null | sed 's/.\x08//g')
    options=$("$program" --help | grep -oE '^ +(-[A-Za-z], )?--[a-z][-a-z0-9]*' | grep -oE -- '--[a-z][-a-z0-9]*')
    check "$name: --help lists options" test -n "$options"
    # help2man takes the page's version from it, and users ask every installed program.
    check "$name: --version says '$name VERSION'" grep -qxE "$name [0-9]+(\.[0-9]+)+" <<<"$("$program" --version 2>&1)"
    for option in $options; do
        check "$name: $option in the page" grep -qF -- "$option" <<<"$text"
    done
    for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" FILES EXAMPLES "SEE ALSO"; do
        check "$name: section $section" grep -qx "$section" <<<"$text"
    done
done
echo "manual pages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
