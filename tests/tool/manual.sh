#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The manual page of corvane-hw as man shows it: it renders without warnings, and it documents
# every command and every option that the tool's own --help lists.
#
#   tests/tool/manual.sh <corvane-hw.1.gz> <corvane-hw>
set -uo pipefail

page=${1:?usage: manual.sh <corvane-hw.1.gz> <corvane-hw>}
tool=${2:?}
command -v man >/dev/null || { echo "manual: man is missing; install man-db (scripts/install-deps)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-manual.XXXXXX")
trap 'rm -rf "$work"' EXIT

MANWIDTH=80 man --warnings=w -l "$page" >"$work/page" 2>"$work/warnings"
status=$?
if [ "$status" -ne 0 ] || [ -s "$work/warnings" ]; then
    echo "manual: FAILED: man -l $page exited with $status and printed:" >&2
    cat "$work/warnings" >&2
    exit 1
fi
sed -n '1,12p' "$work/page"
echo "..."

failures=0
missing() {
    echo "manual: FAILED: $1" >&2
    failures=$((failures + 1))
}
grep -q '^NAME' "$work/page" && grep -q '^SYNOPSIS' "$work/page" && grep -q '^EXIT STATUS' "$work/page" ||
    missing "the page lacks NAME, SYNOPSIS or EXIT STATUS"

commands=$("$tool" --help | sed -n '/^Commands:/,/^$/{s/^  \([a-z][a-z-]*\) .*/\1/p}')
[ -n "$commands" ] || missing "'$tool --help' lists no commands"
for command in $commands; do
    # A command is the tag of its own paragraph under COMMANDS.
    grep -Eq "^       $command( |$)" "$work/page" ||
        missing "command '$command' is not documented: add a .TP paragraph for it to tools/corvane-hw/corvane-hw.1"
    for option in $("$tool" "$command" --help | sed -n 's/^ *\(-[a-z], \)\{0,1\}\(--[a-z][a-z-]*\).*/\2/p'); do
        [ "$option" = --help-all ] && continue
        grep -q -- "$option" "$work/page" ||
            missing "option '$option' of '$command' is not documented in tools/corvane-hw/corvane-hw.1"
    done
done

[ "$failures" -eq 0 ] || exit 1
echo "manual: the page renders and documents every command and option"
