#!/usr/bin/env bash
# Completion in bash, fish and zsh from the scripts `quarvel completion SHELL` writes: the
# subcommands, their options and the values an option takes; every option each --help
# lists is completed; another shell's name is a usage error.
set -euo pipefail
binary=$(realpath "${1:?usage: completion_test.sh PATH_TO_QUARVEL}")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-completion.XXXXXX")
# The terminals the zsh part types into (one server each, as a server just told to end may
# still be going) are ended with the test, however it ends.
sockets=()
finish() {
    local socket
    for socket in "${sockets[@]}"; do tmux -L "$socket" kill-server 2>/dev/null || true; done
    rm -rf -- "$scratch"
}
trap finish EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A shell the machine lacks is skipped, except in CI, where test.sh installs it.
have() {
    command -v "$1" >/dev/null 2>&1 && return 0
    [[ -n ${CI:-} ]] && fail "$1 is not installed (test.sh installs it)"
    echo "SKIP: $1 is not installed"
    return 1
}

# Names for the file and folder values, one with a blank.
mkdir -p "$scratch/work/data dir" "$scratch/work/dump"
: >"$scratch/work/dfile.csv"
cd "$scratch/work"

"$binary" completion bash >"$scratch/quarvel.bash"
"$binary" completion fish >"$scratch/quarvel.fish"
"$binary" completion zsh >"$scratch/_quarvel"

# What bash offers for the last word of LINE, sorted, on one line. bash-completion (when
# installed) is loaded first, as an interactive shell would; the function is the one the
# script registered with `complete`, and the words are split as bash splits them, at
# blanks and at '='.
bash_offers() {
    bash --norc --noprofile -c '
        [[ -f /usr/share/bash-completion/bash_completion ]] &&
            source /usr/share/bash-completion/bash_completion
        source "$1"
        registered=$(complete -p quarvel) || exit 1
        [[ $registered =~ -F\ ([^ ]+) ]] || exit 1
        line=${2//=/ = }
        read -ra COMP_WORDS <<<"$line"
        [[ $line == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMPREPLY=()
        "${BASH_REMATCH[1]}" quarvel "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]-}"
        for word in "${COMPREPLY[@]}"; do printf "%s\n" "$word"; done' \
        _ "$scratch/quarvel.bash" "$1" | LC_ALL=C sort | paste -sd ' ' -
}

fish_offers() {
    fish --no-config -c "source $(printf %q "$scratch/quarvel.fish"); complete -C $(printf %q "$1")" |
        cut -f1 | LC_ALL=C sort | paste -sd ' ' -
}

# LINE|WHAT: what each shell must offer (values separated by one blank; "data dir" is one).
cases=(
    'quarvel ex|export'
    'quarvel st|stats'
    'quarvel export --fo|--force --format'
    'quarvel export --format |csv json sqlite xlsx'
    'quarvel stats --format |csv json table'
    'quarvel completion |bash fish zsh'
    'quarvel --data x ex|export'
    'quarvel --data=x ba|backup backups'
    'quarvel di|diff'
    'quarvel diff --format |csv json text'
    'quarvel history --f|--format --from'
    'quarvel search --grade-below |'
    'quarvel search |'
)
fish=1
have fish || fish=0
for entry in "${cases[@]}"; do
    line=${entry%%|*} want=${entry#*|}
    got=$(bash_offers "$line")
    [[ $got == "$want" ]] || fail "bash, '$line': offered '$got', not '$want'"
    ((fish)) || continue
    got=$(fish_offers "$line")
    [[ $got == "$want" ]] || fail "fish, '$line': offered '$got', not '$want'"
done

# Files and folders; fish shows a folder with its slash.
bash_cases=(
    'quarvel --data d|data dir dump'
    'quarvel init d|data dir dump'
    'quarvel import d|data dir dfile.csv dump'
    'quarvel export -o d|data dir dfile.csv dump'
    'quarvel -|--data --help --version -h'
    'quarvel export --format=j|json'
)
for entry in "${bash_cases[@]}"; do
    line=${entry%%|*} want=${entry#*|}
    got=$(bash_offers "$line")
    [[ $got == "$want" ]] || fail "bash, '$line': offered '$got', not '$want'"
done
if ((fish)); then
    got=$(fish_offers 'quarvel --data d')
    [[ $got == 'data dir/ dump/' ]] || fail "fish, '--data d': offered '$got'"
    got=$(fish_offers 'quarvel export --format=j')
    [[ $got == '--format=json' ]] || fail "fish, '--format=j': offered '$got'"
    got=$(fish_offers 'quarvel import d')
    [[ $got == 'data dir/ dfile.csv dump/' ]] || fail "fish, 'import d': offered '$got'"
fi

# Every option that each subcommand's --help lists is completed after `quarvel NAME -`,
# together with --data from the program's own options.
commands=$("$binary" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }')
[[ $(wc -w <<<"$commands") -ge 9 ]] || fail "--help lists too few subcommands: $commands"
for name in $commands; do
    want=$({
        "$binary" "$name" --help | sed -n '/^Options:/,/^$/p' | grep -oE '^  -[^ ]+' |
            tr ',' '\n' | sed 's/^ *//' | grep -E '^-'
        echo --data
    } | LC_ALL=C sort | paste -sd ' ' -)
    got=$(bash_offers "quarvel $name -")
    [[ $got == "$want" ]] || fail "bash, 'quarvel $name -': offered '$got', --help lists '$want'"
done

# Another shell's name, or none: status 2 and nothing on stdout.
for line in "completion tcsh" "completion" "completion bash zsh"; do
    read -ra args <<<"$line"
    status=0
    out=$("$binary" "${args[@]}" 2>/dev/null) || status=$?
    [[ $status == 2 && -z $out ]] || fail "quarvel $line: status $status, stdout '$out'"
done

# zsh, typed at as a user would in a terminal: TYPED, then Tab TABS times (zsh lists the
# choices at the second Tab once the first has added what they share), with the script found
# on fpath; the terminal must then show WANT (a regular expression).
zsh_drive() {
    local typed=$1 tabs=$2 want=$3 tries screen='' socket=quarvel-completion-$$-${#sockets[@]}
    sockets+=("$socket")
    mkdir -p "$scratch/zdot"
    printf '%s\n' 'PS1="zsh> "' "fpath=(${scratch@Q}/fpath \$fpath)" \
        'autoload -Uz compinit && compinit -u -D' >"$scratch/zdot/.zshrc"
    tmux -L "$socket" -f /dev/null new-session -d -x 120 -y 20 \
        "env ZDOTDIR=${scratch@Q}/zdot PATH=${scratch@Q}/bin:\$PATH zsh -i"
    for tries in $(seq 50); do
        tmux -L "$socket" capture-pane -p | grep -q '^zsh> ' && break
        sleep 0.1
    done
    tmux -L "$socket" send-keys -l -- "$typed"
    for ((tries = 0; tries < tabs; tries++)); do
        tmux -L "$socket" send-keys Tab
        sleep 0.2
    done
    for tries in $(seq 50); do
        screen=$(tmux -L "$socket" capture-pane -p)
        grep -qE -- "$want" <<<"$screen" && break
        sleep 0.1
    done
    tmux -L "$socket" kill-server 2>/dev/null || true
    grep -qE -- "$want" <<<"$screen" || fail "zsh, '$typed' Tab: the terminal shows: $screen"
}

# zsh: the script reads as zsh, and registers itself both when sourced and when found on
# fpath as an autoloaded function.
have zsh || { echo "PASS: completion (without zsh)"; exit 0; }
zsh -n "$scratch/_quarvel" || fail "the zsh script does not parse"
mkdir -p "$scratch/fpath" && cp "$scratch/_quarvel" "$scratch/fpath/_quarvel"
got=$(HOME=$scratch zsh -f -c 'fpath=("$1" $fpath); autoload -Uz compinit; compinit -u -D
    print -r -- "$_comps[quarvel]"' _ "$scratch/fpath")
[[ $got == _quarvel ]] || fail "zsh finds no completion for quarvel on fpath: '$got'"
got=$(HOME=$scratch zsh -f -c 'autoload -Uz compinit; compinit -u -D; source "$1"
    print -r -- "$_comps[quarvel]"' _ "$scratch/_quarvel")
[[ $got == _quarvel ]] || fail "sourcing the zsh script registers no completion: '$got'"
if command -v tmux >/dev/null 2>&1; then
    mkdir -p "$scratch/bin" && ln -s "$binary" "$scratch/bin/quarvel"
    zsh_drive 'quarvel ex' 1 '^zsh> quarvel export ?$'
    zsh_drive 'quarvel export --fo' 2 '^--force .*replace an existing database'
    zsh_drive 'quarvel export --fo' 2 '^--format .*json'
    zsh_drive 'quarvel export --format ' 2 '^csv +json +sqlite'
fi

echo "PASS: completion"
