# SPDX-License-Identifier: MIT
# bash completion for quiplark-cli: commands, each command's options, and files where a
# command takes cookie files (.dat), Dev files (.dev), fortune files or folders. It needs
# nothing of the bash-completion package, so it also works sourced on its own.

# Offers the folders and the files ending in one of the extensions $1 ("dat dev"; "" for
# every file) that begin with $2. One name a line, so that names with blanks stay whole.
_quiplark_cli_files() {
    local IFS=$'\n' cur=$2 ext
    compopt -o filenames 2>/dev/null
    if [[ -z $1 ]]; then
        COMPREPLY+=($(compgen -f -- "$cur"))
        return
    fi
    COMPREPLY+=($(compgen -d -- "$cur"))
    for ext in $(tr ' ' '\n' <<<"$1"); do
        COMPREPLY+=($(compgen -f -X "!*.$ext" -- "$cur"))
    done
}

_quiplark_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    local commands="show compile decompress speedup verify info convert search import signature index"

    # The command is the first word after the global options.
    local i command="" at=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            --yes | --no | --quiet | -q) ;;
            -*) ;;
            *) command=${COMP_WORDS[i]}; at=$i; break ;;
        esac
    done
    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--yes --no --quiet --help --version" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return 0
    fi

    local tags="--title --description --version --comment"
    local options="" files="dat"
    case $command in
        show) options="--install-folder --exclude-file --seed" ;;
        compile) options="--threads $tags"; files="dev dat" ;;
        decompress) options="--threads"; files="dat dev" ;;
        speedup | index) options="--threads" ;;
        verify | info | convert) ;;
        search) options="--any --full --no-index --threads --install-folder --exclude-file --" ;;
        import) options="--skip-unfit --threads --each $tags"; files="" ;;
        signature) options="--format --out --install-folder"; files=none ;;
        *) return 0 ;;
    esac

    # Values of the options that take one.
    case $prev in
        --install-folder | --each) compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -d -- "$cur")); return 0 ;;
        --exclude-file) _quiplark_cli_files "ini" "$cur"; return 0 ;;
        --out) _quiplark_cli_files "" "$cur"; return 0 ;;
        --format) COMPREPLY=($(compgen -W "plain rtf html fancy" -- "$cur")); return 0 ;;
        --seed | --threads | --title | --description | --version | --comment) return 0 ;;
    esac

    # search takes words before "--" and cookie files after it.
    if [[ $command == search ]]; then
        local dashes=0
        for ((i = at + 1; i < COMP_CWORD; i++)); do
            [[ ${COMP_WORDS[i]} == -- ]] && dashes=1
        done
        if ((dashes)); then
            _quiplark_cli_files "dat" "$cur"
        elif [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
        fi
        return 0
    fi

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
    elif [[ $files != none ]]; then
        _quiplark_cli_files "$files" "$cur"
    fi
    return 0
}

complete -F _quiplark_cli quiplark-cli
