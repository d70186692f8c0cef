# Completion of rarerada-check's commands and options for bash. Uses only
# bash's own completion, so it works without the bash-completion helpers.
_rarerada_check()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    if [ "$COMP_CWORD" -eq 1 ]; then
        mapfile -t COMPREPLY < <(compgen -W "iban bban cin bic stampa -h --help --version" -- "$cur")
        return
    fi
    case $prev in
    --colonna | --column)
        mapfile -t COMPREPLY < <(compgen -W "1 2 3 4 5 6 7 8 9" -- "$cur")
        return
        ;;
    --mostra | --show)
        mapfile -t COMPREPLY < <(compgen -W "tutto 1 2 3 4 5 6 7 8 9" -- "$cur")
        return
        ;;
    --separatore | --delimiter)
        mapfile -t COMPREPLY < <(compgen -W "';' ',' tab '|'" -- "$cur")
        return
        ;;
    --codifica | --encoding)
        mapfile -t COMPREPLY < <(compgen -W "utf-8 windows-1252" -- "$cur")
        return
        ;;
    --formato | --format)
        mapfile -t COMPREPLY < <(compgen -W "tsv csv json xlsx" -- "$cur")
        return
        ;;
    esac
    if [[ $cur == -* ]]; then
        local options="--colonna --separatore --mostra --intestazione --senza-intestazione --solo-errori --codifica --foglio --formato --uscita -h --help --version"
        case ${COMP_WORDS[1]} in
        iban) options+=" --come-finestra --suggerisci" ;;
        cin) options+=" --iban" ;;
        esac
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return
    fi
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -o filenames -F _rarerada_check rarerada-check
