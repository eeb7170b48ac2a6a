#!/usr/bin/env bash
# Fails the build when a source file under SRC includes what its layer must not: ncurses
# anywhere but src/console, a POSIX header anywhere but src/console and src/data, or a
# relative "../" include that would step round the layers' include roots.
#   tools/check_layers.sh SRC
set -euo pipefail

src=${1:?usage: check_layers.sh SRC}
curses='(n?curses(w)?/.*|n?cursesw?\.h|curses\.h|term\.h|termcap\.h|panel\.h|menu\.h|form\.h|unctrl\.h)'
posix='(unistd|fcntl|dirent|signal|poll|langinfo|termios|pthread|spawn|pwd|grp|dlfcn|libgen|fnmatch|glob|wordexp|syslog|utime|sched|semaphore|strings|regex|iconv|nl_types|mqueue|aio|ftw|utmpx?|wait|netdb|err|poll)\.h|(sys|netinet|arpa|net|linux|asm)/.*'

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
        if [[ $header =~ ^\.\./ ]]; then
            report "$where" "\"$header\" steps out of its folder; include a layer's header by its layer name"
        elif [[ $header =~ ^$curses$ ]]; then
            [[ $layer == console ]] ||
                report "$where" "<$header> is ncurses, which only src/console may include"
        elif [[ $header =~ ^($posix)$ ]]; then
            [[ $layer == console || $layer == data ]] ||
                report "$where" "<$header> is a POSIX header; only src/data and src/console make POSIX calls"
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
exit "$status"
