#!/usr/bin/env bash
# run.sh as a new user meets it, on a copy of the checkout at another place that carries the
# build folder of this one (a moved checkout): it rebuilds instead of failing on the old
# cache, --help makes no folder, the default collection is the data folder (filled with the
# samples once, saying so) unless QUARVEL_DATA names another, a collection/ in the checkout
# is moved there, --empty makes a new collection, a folder holding what a cut-short master
# write left is refused, and arguments after the folder reach quarvel.
#   tests/run_sh_test.sh SCRATCH_DIR    (test.sh passes build-run-sh/)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
scratch=${1:?usage: run_sh_test.sh SCRATCH_DIR}
rm -rf -- "$scratch"
mkdir -p -- "$scratch"
scratch=$(cd "$scratch" && pwd)
trap 'rm -rf -- "$scratch"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

checkout=$scratch/moved-checkout
mkdir -p "$checkout"
(cd "$here" && git ls-files -z --cached --others --exclude-standard | tar -c --null -T -) |
    tar -x -C "$checkout"
# The cache is what a moved checkout trips over: it names the place it was made for.
if [[ -f $here/build/CMakeCache.txt ]]; then
    mkdir -p "$checkout/build"
    cp "$here/build/CMakeCache.txt" "$checkout/build/"
fi
mkdir -p "$checkout/collection"
cp "$here/samples/COINMSTR" "$checkout/collection/COINMSTR"
echo "my own" >"$checkout/collection/MYNOTES"

export HOME=$scratch/home XDG_DATA_HOME=
unset QUARVEL_DATA
mkdir -p "$HOME"
data=$HOME/.local/share/quarvel
run() { (cd "$scratch" && "$checkout/run.sh" "$@" </dev/null 2>&1); }

out=$(run --help) || fail "--help: $out"
[[ $out == *"usage: ./run.sh"* ]] || fail "--help said: $out"
[[ ! -e $scratch/--help && ! -e $data ]] || fail "--help made a folder"

# The first start builds (the cache named another place) and moves collection/.
out=$(run --version) || fail "first start: $out"
[[ $out == *"quarvel 1.1"* ]] || fail "first start said: $out"
# The build's progress, a line at each tenth without a terminal, and not its every step.
progress=$(grep -cE '^Building\.\.\. [0-9]+%$' <<<"$out" || true)
if [[ $out != *"Building... 100%"* ]] || ((progress < 3 || progress > 11)); then
    fail "the first build showed $progress progress lines: $out"
fi
grep -q "Building CXX object" <<<"$out" && fail "the first build showed its every step: $out"
[[ $out == *"Moved your collection from $checkout/collection to $data."* ]] || fail "no move said: $out"
[[ -f $data/MYNOTES && ! -e $checkout/collection ]] || fail "collection/ was not moved"
[[ $(grep -c "sample collection" <<<"$out") == 0 ]] || fail "a moved collection got the samples: $out"

# With the data folder gone, the next start fills a new one with the samples, on one line.
rm -rf -- "$data"
out=$(run --version)
[[ $(grep -c "filled with the sample collection" <<<"$out") == 1 ]] || fail "samples: $out"
cmp -s "$data/COINMSTR" "$here/samples/COINMSTR" || fail "the data folder lacks the samples"
out=$(run --version)
[[ $out != *"sample"* ]] || fail "the samples were offered again: $out"

# A folder of one's own, empty or with the samples; arguments after it go to quarvel.
out=$(run --empty mine --version) || fail "--empty: $out"
[[ $(stat -c %s "$scratch/mine/COINMSTR") == 68 ]] || fail "--empty did not make one blank description"
out=$(run --empty mine --version) && fail "--empty on an existing collection went on: $out"
[[ $out == *"already holds a collection"* ]] || fail "--empty twice said: $out"
out=$(run other --version)
[[ -f $scratch/other/COINMSTR && $out == *"quarvel 1.1"* ]] || fail "DIR: $out"

# QUARVEL_DATA names the collection when no DIR does, as it does for quarvel itself.
out=$(QUARVEL_DATA=$scratch/named run --version) || fail "QUARVEL_DATA: $out"
[[ $out == *"No COINMSTR in $scratch/named"* && -f $scratch/named/COINMSTR ]] ||
    fail "QUARVEL_DATA was not the collection: $out"
out=$(QUARVEL_DATA=$scratch/named run --version)
[[ $out != *"sample"* && $out == *"quarvel 1.1"* ]] || fail "QUARVEL_DATA again: $out"

# A folder whose master file was cut short mid-write keeps what is left: no samples over it.
for left in COINMSTR.BAK COINMSTR.NEW COINSORT.NEW; do
    mkdir -p "$scratch/cut-$left"
    echo "kept" >"$scratch/cut-$left/$left"
    status=0
    out=$(run "cut-$left" --version) || status=$?
    [[ $status == 73 && $out == *"holds $left but no COINMSTR"* ]] || fail "$left: $status $out"
    [[ ! -e $scratch/cut-$left/COINMSTR ]] || fail "$left: the samples were copied in"
done

# Running needs no test libraries: the build has no tests in it.
grep -q '^QUARVEL_TESTS:BOOL=OFF' "$checkout/build/CMakeCache.txt" || fail "run.sh built the tests"
echo "run.sh: ok"
