# Bash completion for barcd. The commands and their options are read from the program's
# own help, so they never go stale; types come from `barcd types --names` (the names and
# the other names barcd takes), matched in any case as barcd matches them; sheets from
# `barcd sheets`; file names by the extensions each option takes.
#   source tools/barcd-completion.bash      (installed: share/bash-completion/completions)

_barcd_commands() {
    "$1" --help 2>/dev/null |
        awk '/^Commands:/ {on = 1; next} on && NF == 0 {on = 0} on && /^  [a-z]/ {print $1}'
}

_barcd_options() {  # PROG COMMAND
    # "  -t, --type TYPE   ..." and "  --clear-zone, --no-clear-zone": the names before the value.
    "$1" help "$2" 2>/dev/null | awk '/^  -/ {
        line = substr($0, 3)
        n = split(line, names, /, /)
        for (i = 1; i <= n; i++) {
            split(names[i], word, / /)
            if (word[1] ~ /^-/) print word[1]
            if (names[i] ~ / /) break
        }
    }'
}

_barcd_types() {  # PROG WORD
    local word=${2,,} name
    while IFS= read -r name; do
        [[ ${name,,} == "$word"* ]] && printf '%s\n' "$name"
    done < <("$1" types --names 2>/dev/null)
}

_barcd_sheets() {  # PROG WORD
    mapfile -t COMPREPLY < <(compgen -W "$("$1" sheets 2>/dev/null | awk 'NF {print $1}') custom:" -- "$2")
}

# Files whose names end in one of the extensions (any case), and folders to go into.
_barcd_files() {  # WORD EXT...
    local word=$1 ext pattern="" name
    shift
    for ext in "$@"; do pattern+="${pattern:+|}$ext"; done
    COMPREPLY=()
    while IFS= read -r name; do
        if [[ -d $name ]]; then
            COMPREPLY+=("$name")
        else
            local lower=${name,,}
            [[ $lower =~ \.($pattern)$ ]] && COMPREPLY+=("$name")
        fi
    done < <(compgen -f -- "$word")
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
        --sheet)
            _barcd_sheets "$prog" "$cur"
            return ;;
        --format)
            mapfile -t COMPREPLY < <(compgen -W "png svg pdf" -- "$cur")
            return ;;
        --encoding)
            mapfile -t COMPREPLY < <(compgen -W "utf-8 windows-1252 latin1" -- "$cur")
            return ;;
        --delimiter)
            mapfile -t COMPREPLY < <(compgen -W "auto , ';' tab" -- "$cur")
            return ;;
        --paper)
            mapfile -t COMPREPLY < <(compgen -W "a4 letter" -- "$cur")
            return ;;
        --out-dir)
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return ;;
        --printer)
            mapfile -t COMPREPLY < <(compgen -W "$("$prog" printers --names 2>/dev/null)" -- "$cur")
            return ;;
        --db) _barcd_files "$cur" db sqlite sqlite3; return ;;
        --csv) _barcd_files "$cur" csv tsv txt; return ;;
        --lines) _barcd_files "$cur" txt csv lst; return ;;
        --pdf) _barcd_files "$cur" pdf; return ;;
        --save) _barcd_files "$cur" json; return ;;
        --design | --screenshot | --bitmap) _barcd_files "$cur" png; return ;;
        --package) _barcd_files "$cur" 'so(\.[0-9]+)*'; return ;;
        -o | --output)
            case $command in
                form) _barcd_files "$cur" png ;;
                report) _barcd_files "$cur" pdf png ;;
                *) _barcd_files "$cur" png svg pdf ;;
            esac
            return ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_barcd_options "$prog" "$command")" -- "$cur")
        return
    fi
    case $command in
        help) mapfile -t COMPREPLY < <(compgen -W "$(_barcd_commands "$prog")" -- "$cur") ;;
        form | report | design) _barcd_files "$cur" json ;;
        package) _barcd_files "$cur" 'so(\.[0-9]+)*' ;;
        *) mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
    esac
}

complete -o filenames -F _barcd barcd
