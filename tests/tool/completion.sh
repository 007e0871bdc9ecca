#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bash completion of corvane-hw as bash-completion runs it: commands, options, interface
# types and the UDIs of the machine that the command line names.
#
#   tests/tool/completion.sh <corvane-hw> <completion script> <machine file>
set -uo pipefail

tool=${1:?usage: completion.sh <corvane-hw> <completion script> <machine file>}
script=${2:?}
machine=${3:?}
framework=/usr/share/bash-completion/bash_completion
[ -r "$framework" ] || { echo "completion: $framework is missing; install bash-completion (scripts/install-deps)" >&2; exit 1; }

# bash-completion expects an interactive shell's settings; its own files are not ours to lint.
# shellcheck disable=SC1090
source "$framework"
# shellcheck disable=SC1090
source "$script"
PATH=$(dirname "$tool"):$PATH
unset CORVANE_FAKEHW

failures=0
# complete "<command line, completed at its end>" <expected word>...
complete_line() {
    local line=$1
    shift
    # As bash splits the line: at blanks, and around '=' (a word break character).
    local word
    COMP_WORDS=()
    for word in $line; do
        if [[ $word == *=* ]]; then
            COMP_WORDS+=("${word%%=*}" "=" "${word#*=}")
        else
            COMP_WORDS+=("$word")
        fi
    done
    [[ $line == *' ' ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _corvane_hw corvane-hw "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
    local want
    want=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
    if [ "$got" = "$want" ]; then
        echo "completion: ok: '$line' -> $want"
    else
        echo "completion: FAILED: '$line' gave '$got', expected '$want'" >&2
        failures=$((failures + 1))
    fi
}

complete_line "corvane-hw li" list
complete_line "corvane-hw s" show shell
complete_line "corvane-hw list --ty" --type
complete_line "corvane-hw --json list --pa" --parent
complete_line "corvane-hw shell --s" --script
complete_line "corvane-hw list --type Bat" Battery
complete_line "corvane-hw --machine :sample show acpi_B" acpi_BAT0
complete_line "corvane-hw --machine :sample show /org/nembra/corvane/fakehw/acpi_B" \
    /org/nembra/corvane/fakehw/acpi_BAT0
# The machine of the command line: the sample's volumes, then other ones of a file.
complete_line "corvane-hw --machine :sample show volume_uuid_" volume_uuid_home volume_uuid_root \
    volume_uuid_swap volume_uuid_vault
complete_line "corvane-hw --machine $machine show volume_uuid_" volume_uuid_c0ffee volume_uuid_feedface
CORVANE_FAKEHW=$machine complete_line "corvane-hw show volume_uuid_f" volume_uuid_feedface
complete_line "corvane-hw --machine=$machine list --parent volume_uuid_c" volume_uuid_c0ffee

if [ "$failures" -ne 0 ]; then
    echo "completion: $failures completion(s) wrong; the script is tools/corvane-hw/corvane-hw.bash" >&2
    exit 1
fi
echo "completion: all completions as expected"
