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

# Hostile seeds: record counts at the edges (small ones: the reader targets take the large
# counts, which would make every run here print thousands of empty records), NaN and
# infinite reals, names that leave the folder, zero bytes and bytes above 127 in the text
# fields.
python3 - "$out" <<'PY'
import struct, sys, os
out = sys.argv[1]
def fd(count, face, name, denom=b"CENT", year=b"1909"):
    return (struct.pack("<h", count) + denom.ljust(20, b" ")[:20] + b"V".ljust(30, b" ")
            + struct.pack("<f", face) + year.ljust(4, b" ")[:4] + name.ljust(8, b" ")[:8])
def coin(qty, value, cost, date=b"1909", grade=b"12"):
    return (date.ljust(8, b" ")[:8] + b"X".ljust(20, b"\xff") + grade[:2].ljust(2, b" ")
            + struct.pack("<h", qty) + struct.pack("<f", value) + struct.pack("<f", cost))
nan, inf = float("nan"), float("inf")
cases = {
    "counts": fd(-32768, 1, b"C1") + fd(0, 1, b"C2") + fd(-1, 1, b"C3") + fd(7, 1, b"C4"),
    "reals": fd(2, nan, b"R1") + fd(2, inf, b"R2") + fd(2, -inf, b"R3") + fd(2, 1e38, b"R4"),
    "names": fd(1, 1, b"../x") + fd(1, 1, b"a/b") + fd(1, 1, b"..") + fd(1, 1, b"\0\0\0\0"),
    "bytes": fd(1, 1, b"\x80\xff\x01", denom=b"\0\xfe\x7f", year=b"\0\0"),
}
records = coin(3, nan, inf) + coin(-32768, -inf, 1e38) + coin(32767, 1.5, 0.25, date=b"\0\xff")
for name, master in cases.items():
    with open(os.path.join(out, "seed-" + name), "wb") as f:
        f.write(master + b"|||" + master[:136] + b"|||" + records + b"|||" + records[:60]
                + b"|||" + records + b"|||" + records[:40])
PY
