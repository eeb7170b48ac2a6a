#!/usr/bin/env bash
# Seeds for the fuzz target from a collection folder: the master file, an archive index
# and the first coin files, joined by the target's "|||" separator.
set -euo pipefail
src=$1 out=$2
mkdir -p "$out"
files=("$src"/0*)
{
    cat "$src/COINMSTR"
    printf '|||'
    head -c 136 "$src/COINMSTR"
    for f in "${files[@]:0:4}"; do printf '|||'; cat "$f"; done
} >"$out/seed-samples"
head -c 68 "$src/COINMSTR" >"$out/seed-one"
printf '' >"$out/seed-empty"
