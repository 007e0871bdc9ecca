# SPDX-License-Identifier: MIT
# bash completion for corvane-hw: commands, their options, interface types, and the UDIs of
# the machine the command line names (--machine, else CORVANE_FAKEHW, else this computer).
# The commands and options are read from the tool's own --help, so they follow the installed
# version.

_corvane_hw_commands()
{
    "$1" --help 2>/dev/null | sed -n '/^Commands:/,/^$/{s/^  \([a-z][a-z-]*\) .*/\1/p}'
}

_corvane_hw_options()
{
    "$1" ${2:+"$2"} --help 2>/dev/null | sed -n 's/^ *\(-[a-z], \)\{0,1\}\(--[a-z][a-z-]*\).*/\2/p'
}

_corvane_hw()
{
    local cur prev words cword
    # --machine=FILE stays one word.
    _init_completion -n = || return

    local tool=${words[0]} command="" machine=() i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --machine)
                machine=(--machine "${words[i + 1]}")
                ((i++))
                ;;
            --machine=*) machine=("${words[i]}") ;;
            --type | --parent | --script) ((i++)) ;;
            -*) ;;
            *) [[ -z $command ]] && command=${words[i]} ;;
        esac
    done

    case $prev in
        --machine | --script)
            _filedir
            return
            ;;
        --type)
            COMPREPLY=($(compgen -W "$("$tool" types 2>/dev/null | awk '{print $2}')" -- "$cur"))
            return
            ;;
        --parent)
            _corvane_hw_udis
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_corvane_hw_options "$tool" "$command")" -- "$cur"))
        return
    fi

    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$(_corvane_hw_commands "$tool")" -- "$cur"))
        return
    fi

    case $command in
        show | remove) _corvane_hw_udis ;;
        check | path) _filedir ;;
    esac
}

# The UDIs of the machine, whole when the word begins with a slash, else without the prefix
# that the tool lets users leave out: the root of the backend that serves the machine (a fake
# machine's, or this computer's), the first element below /org/nembra/corvane.
_corvane_hw_udis()
{
    local udis
    udis=$("$tool" "${machine[@]}" list 2>/dev/null | awk '{print $1}')
    if [[ $cur != /* ]]; then
        udis=$(sed -e 's|^/org/nembra/corvane/[^/]*/||' <<<"$udis")
    fi
    COMPREPLY=($(compgen -W "$udis" -- "$cur"))
    # UDIs of this computer hold colons (pci0000:00), which bash treats as word breaks.
    __ltrim_colon_completions "$cur"
}

complete -F _corvane_hw corvane-hw
