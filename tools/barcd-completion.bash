# Bash completion for barcd. The commands and their options are read from the program's
# own --help, so they never go stale; types come from `barcd types --names` (the names and
# the other names barcd takes), matched in any case as barcd matches them.
#   source tools/barcd-completion.bash      (installed: share/bash-completion/completions)

_barcd_commands() {
    "$1" --help 2>/dev/null |
        awk '/^Subcommands:/ {on = 1; next} on && NF == 0 {on = 0} on {print $1}'
}

_barcd_options() {
    # Lines of "  -o,--output TEXT ..." give their names; "{false}" marks a negated flag.
    "$1" "$2" --help 2>/dev/null | awk '/^  -/ {
        n = split($1, names, ",")
        for (i = 1; i <= n; i++) { sub(/\{.*\}$/, "", names[i]); print names[i] }
    }'
}

_barcd_types() {  # PROG WORD
    local word=${2,,} name
    while IFS= read -r name; do
        [[ ${name,,} == "$word"* ]] && printf '%s\n' "$name"
    done < <("$1" types --names 2>/dev/null)
}

_barcd() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    local prog=${COMP_WORDS[0]}
    local command="" i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            -*) ;;
            *) command=${COMP_WORDS[i]}; break ;;
        esac
    done
    COMPREPLY=()
    if [[ -z $command ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_barcd_commands "$prog") --help --version" -- "$cur")
        return
    fi
    case $prev in
        -t | --type)
            mapfile -t COMPREPLY < <(_barcd_types "$prog" "$cur")
            return ;;
        --format)
            mapfile -t COMPREPLY < <(compgen -W "png svg pdf" -- "$cur")
            return ;;
        --out-dir)
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return ;;
        --printer)
            mapfile -t COMPREPLY < <(compgen -W "$("$prog" printers --names 2>/dev/null)" -- "$cur")
            return ;;
        --db | --csv | -o | --output | --save)
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_barcd_options "$prog" "$command")" -- "$cur")
        return
    fi
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -o filenames -F _barcd barcd
