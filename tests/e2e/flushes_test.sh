#!/usr/bin/env bash
# The real binary's flushes, as the system sees them: every file a command writes is flushed
# before it takes its name, and every folder whose entries it changed is flushed after the
# change, so a power cut leaves the old collection or the new one. Counted with strace, since
# the tests of the file-system seam never reach the real fsync calls.
set -uo pipefail

quarvel=$(realpath "${1:?usage: flushes_test.sh PATH_TO_QUARVEL}")
if ! command -v strace >/dev/null 2>&1; then
    [[ -n ${CI:-} ]] && { echo "FAIL: strace is not installed (test.sh installs it)"; exit 1; }
    echo "SKIP: strace is not installed"
    exit 0
fi
root=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-flushes.XXXXXX")
root=$(realpath "$root")
trap 'rm -rf -- "$root"' EXIT
export XDG_DATA_HOME=$root/xdg-data XDG_STATE_HOME=$root/state
unset QUARVEL_DATA QUARVEL_BACKUPS QUARVEL_DRIVE_A QUARVEL_DRIVE_B
failures=0

# A container may forbid tracing; then nothing here can be seen, which is said, not passed.
if ! strace -f -o /dev/null true 2>"$root/strace.err"; then
    echo "SKIP: strace cannot trace here: $(head -1 "$root/strace.err")"
    exit 0
fi

# traced NAME COMMAND...: runs the command under strace, its calls in $root/NAME.trace. A
# sanitizer build's leak check cannot run under a tracer and would end the program, so it is
# off for these runs (the rest of the suite runs with it).
traced() {
    local name=$1
    shift
    if ! ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f -y -qq -e trace=fsync,fdatasync,rename,renameat,renameat2 \
        -o "$root/$name.trace" "$@" >"$root/$name.out" 2>&1; then
        echo "FAIL: $name: $(cat "$root/$name.out")"
        failures=$((failures + 1))
        return 1
    fi
}

# judge NAME [FOLDER]: each rename's source was flushed before it and the target's folder
# after it; with FOLDER, every file under it was flushed (under its name, or the name it
# was renamed from) and each folder under it after the last of its files and its renames.
judge() {
    python3 - "$root/$1.trace" "${2:-}" <<'EOF' || failures=$((failures + 1))
import os, re, sys

trace, tree = sys.argv[1], sys.argv[2]
flushes = []  # (index, path)
renames = []  # (index, source, target)
for i, line in enumerate(open(trace)):
    m = re.search(r'\b(?:fsync|fdatasync)\(\d+<([^>]*)>\)\s+= 0', line)
    if m:
        flushes.append((i, os.path.normpath(m.group(1))))
        continue
    m = re.search(r'\brename(?:at2?)?\(.*?"([^"]*)",.*?"([^"]*)".*\)\s+= 0', line)
    if m:
        renames.append((i, os.path.normpath(m.group(1)), os.path.normpath(m.group(2))))

wrong = []
def flushed(path, after=-1, before=float('inf')):
    return any(p == path and after < i < before for i, p in flushes)

for i, source, target in renames:
    if not flushed(source, before=i):
        wrong.append(f'{source} renamed to {target} without a flush before')
    if not flushed(os.path.dirname(target), after=i):
        wrong.append(f'{os.path.dirname(target)} not flushed after {target} took its name')

if tree:
    last_change = {}  # folder -> index of the last flush or rename of an entry in it
    for dirpath, dirs, files in os.walk(tree):
        for f in files:
            path = os.path.join(dirpath, f)
            names = {path} | {s for _, s, t in renames if t == path}
            done = [i for i, p in flushes if p in names]
            if not done:
                wrong.append(f'{path} never flushed')
                continue
            last_change[dirpath] = max(last_change.get(dirpath, -1), max(done))
        last_change.setdefault(dirpath, -1)
    for i, _, t in renames:
        d = os.path.dirname(t)
        if d in last_change:
            last_change[d] = max(last_change[d], i)
    for folder, last in sorted(last_change.items()):
        if not flushed(folder, after=last):
            wrong.append(f'folder {folder} not flushed after its last file')

if wrong:
    print(f'FAIL: {os.path.basename(trace)}:\n  ' + '\n  '.join(wrong))
    print(open(trace).read())
    sys.exit(1)
EOF
}

# A new collection: its master file and the folder's entry for it.
traced init "$quarvel" init --data "$root/new" && judge init "$root/new"

# A collection with both drive folders; import replaces a coin file and the master file.
samples=$(cd "$(dirname "$0")/../../samples" && pwd)
cp -R "$samples" "$root/coins"
mkdir "$root/coins/A" "$root/coins/B"
cp "$root/coins/000001A1" "$root/coins/A/SPARE.NDX"
cp "$root/coins/000005A1" "$root/coins/B/OTHER.NDX"
cat >"$root/new.csv" <<'EOF'
file,denomination,series,face_value,first_year,record,date,variety,grade,grade_name,quantity,value,cost
000001A1,SMALL CENT,INDIAN HEAD,1,1859,,1999,NEW ONE,12,,1,2,1
EOF
traced import "$quarvel" import --data "$root/coins" "$root/new.csv" && judge import
grep -q 'rename(' "$root/import.trace" || {
    echo "FAIL: import replaced no file"
    failures=$((failures + 1))
}

# Restore makes every file and folder of the collection, drive folders included.
"$quarvel" backup --data "$root/coins" -o "$root/coins.tar.gz" >/dev/null 2>&1 || {
    echo "FAIL: backup"
    exit 1
}
traced restore "$quarvel" restore "$root/coins.tar.gz" --data "$root/restored" &&
    judge restore "$root/restored"
[[ -f $root/restored/A/SPARE.NDX && -f $root/restored/B/OTHER.NDX ]] || {
    echo "FAIL: restore left out a drive folder"
    failures=$((failures + 1))
}

((failures == 0)) && echo "flushes: ok"
((failures == 0))
