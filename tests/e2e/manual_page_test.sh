#!/usr/bin/env bash
# The manual page: groff reads it without a warning, and every indented example (.RS ...
# .RE) is followed by a new paragraph, a list item or a section, so the text after an
# example never runs on from it.
set -euo pipefail
page=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/doc/quarvel.1
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
if command -v groff >/dev/null 2>&1; then
    warnings=$(groff -man -ww -z "$page" 2>&1)
    [[ -z $warnings ]] || fail "groff warns: $warnings"
fi
runs_on=$(awk 'previous == ".RE" && $0 !~ /^\.(PP|P|LP|SH|SS|TP|IP|RE)( |$)/ {
    print FILENAME ":" NR ": " $0 } { previous = $0 }' "$page")
[[ -z $runs_on ]] || fail "text runs on from an example: $runs_on"
echo "PASS: manual page"
