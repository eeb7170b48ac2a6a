#!/usr/bin/env bash
# Fails the build when a source file under SRC includes what its layer must not: another
# layer's header that CMakeLists.txt does not link it to (the build refuses those too), ncurses
# anywhere but src/console, a POSIX header anywhere but src/console and src/data, or a
# relative "../" include that would step round the layers' include roots. It also keeps every
# file and folder operation behind the data layer's file-system seam: outside src/data no file
# includes <filesystem> or <fstream> or opens a file by name (fopen, freopen, popen, tmpfile,
# open, openat, creat); the console keeps only what its terminal and the printer command's
# pipe need, listed in `allowed_opens`. Only src/data/settings.cpp reads the environment.
#   tools/check_layers.sh SRC
set -euo pipefail

src=${1:?usage: check_layers.sh SRC}
curses='(n?curses(w)?/.*|n?cursesw?\.h|curses\.h|term\.h|termcap\.h|panel\.h|menu\.h|form\.h|unctrl\.h)'
posix='(unistd|fcntl|dirent|signal|poll|langinfo|termios|pthread|spawn|pwd|grp|dlfcn|libgen|fnmatch|glob|wordexp|syslog|utime|sched|semaphore|strings|regex|iconv|nl_types|mqueue|aio|ftw|utmpx?|wait|netdb|err|poll)\.h|(sys|netinet|arpa|net|linux|asm)/.*'

# Opening by name outside src/data: the calls, and the console's own uses that stay (each a
# file and an extended regular expression of the line).
opening='(^|[^[:alnum:]_.>])(std::|::)?(fopen|freopen|popen|tmpfile|open|openat|creat)[[:space:]]*\('
allowed_opens=(
    # The printer command's standard output goes nowhere; it is not a file of the program.
    'console/printer.cpp:"/dev/null"'
)

allowed_open() {
    local rel=$1 text=$2 entry
    for entry in "${allowed_opens[@]}"; do
        [[ $rel == "${entry%%:*}" ]] && grep -qE -- "${entry#*:}" <<<"$text" && return 0
    done
    return 1
}

# The layers each layer may include, itself and what it links, directly or through another;
# the files at the top of src (the program) may include every layer.
declare -A may_include=(
    [rules]="rules"
    [console]="console rules"
    [data]="data rules"
    [collection]="collection data rules"
    [backups]="backups collection data rules"
    [shell]="shell console data collection rules"
    [editing]="editing shell console data collection rules"
    [reports]="reports editing shell console data collection rules"
    [maintenance]="maintenance shell console data collection rules"
    [archive]="archive maintenance shell console data collection rules"
    [exchange]="exchange collection data rules"
    [syntax]="syntax"
    [cli]="cli exchange backups syntax collection data rules"
)
layer_names=" ${!may_include[*]} "
# Reading a variable of the environment: only the settings reader does (handing the whole
# environment on to a printer command reads nothing).
reading_environment='(^|[^[:alnum:]_])(secure_)?getenv[[:space:]]*\('
settings_reader=data/settings.cpp

status=0
report() {
    echo "$1: $2" >&2
    status=1
}

while IFS= read -r -d '' file; do
    rel=${file#"$src"/}
    layer=${rel%%/*}
    [[ $layer == "$rel" ]] && layer=top
    while IFS= read -r hit; do
        line=${hit%%:*}
        header=$(sed -E 's/^[^#]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*)[>"].*/\1/' <<<"${hit#*:}")
        where="src/$rel:$line"
        target=${header%%/*}
        if [[ $layer != top && $header == */* && $layer_names == *" $target "* &&
            " ${may_include[$layer]:-} " != *" $target "* ]]; then
            report "$where" "\"$header\" is in $target, which the $layer layer does not link"
        elif [[ $header =~ ^\.\./ ]]; then
            report "$where" "\"$header\" steps out of its folder; include a layer's header by its layer name"
        elif [[ $header =~ ^$curses$ ]]; then
            [[ $layer == console ]] ||
                report "$where" "<$header> is ncurses, which only src/console may include"
        elif [[ $header =~ ^($posix)$ ]]; then
            [[ $layer == console || $layer == data ]] ||
                report "$where" "<$header> is a POSIX header; only src/data and src/console make POSIX calls"
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" || true)
    # Every setting is read in one place, so each has one default and tests can set it.
    if [[ $rel != "$settings_reader" ]]; then
        while IFS= read -r hit; do
            report "src/$rel:${hit%%:*}" "reads the environment; take the setting from data::Settings ($settings_reader)"
        done < <(sed -E 's#//.*##' "$file" | grep -nE "$reading_environment" || true)
    fi
    [[ $layer == data ]] && continue
    while IFS= read -r hit; do
        line=${hit%%:*}
        text=${hit#*:}
        if [[ $text =~ \#[[:space:]]*include[[:space:]]*\<(filesystem|fstream)\> ]]; then
            report "src/$rel:$line" "<${BASH_REMATCH[1]}> reaches the disk around the data layer's file-system seam"
            continue
        fi
        # Comments may name the calls; code may not.
        code=$(sed -E 's#//.*##' <<<"$text")
        if grep -qE -- "$opening" <<<"$code" && ! allowed_open "$rel" "$code"; then
            report "src/$rel:$line" "opens a file by name; go through the data layer's file-system seam"
        fi
    done < <(grep -nE "$opening|#[[:space:]]*include[[:space:]]*<(filesystem|fstream)>" "$file" || true)
done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
exit "$status"
