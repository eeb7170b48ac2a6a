#!/usr/bin/env bash
# Installs what running needs, builds Quarvel and starts it on a collection folder.
usage() {
    cat <<'USAGE'
usage: ./run.sh [DIR] [ARGS...]     start Quarvel on the collection in DIR
       ./run.sh --empty DIR [ARGS...]  make a new, empty collection in DIR and start on it
       ./run.sh --help                 this text

Without DIR, the collection is $QUARVEL_DATA when that is set, else your data folder,
$XDG_DATA_HOME/quarvel (~/.local/share/quarvel by default), which is filled with the
sample collection the first time. A DIR without a COINMSTR gets the sample collection too. ARGS go to quarvel itself
(quarvel --help lists them once built: build/quarvel --help).
USAGE
}
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
default_dir=$data_home/quarvel

empty=0
dir=
case ${1:-} in
    -h | --help)
        usage
        exit 0
        ;;
    --empty)
        [[ -n ${2:-} ]] || { usage >&2; exit 2; }
        empty=1 dir=$2
        shift 2
        ;;
    -*) ;;  # options for quarvel, on the data folder
    '') ;;
    *)
        dir=$1
        shift
        ;;
esac

# The folder every quarvel command takes when the user has named one.
if [[ -z $dir && -n ${QUARVEL_DATA:-} ]]; then dir=$QUARVEL_DATA; fi

cd "$root"
# shellcheck source=tools/install_deps.sh
source tools/install_deps.sh
quarvel_install_deps build

# The first build takes a minute or so: its progress shows on one line.
if [[ -t 1 ]]; then printf 'Building...'; else echo "Building..."; fi
quarvel_configure build -DCMAKE_BUILD_TYPE=Release -DQUARVEL_TESTS=OFF -DQUARVEL_BENCH=OFF
quarvel_build_progress cmake --build build -j "$(quarvel_jobs)" --target quarvel make_samples
cd - >/dev/null

# A master file left mid-write (or its backup) is the user's collection, not an empty
# folder: the sample master file would bury it.
refuse_cut_short() {
    local name
    for name in COINMSTR.BAK COINMSTR.NEW COINSORT.NEW; do
        if [[ -e $1/$name || -L $1/$name ]]; then
            echo "run.sh: $1 holds $name but no COINMSTR; nothing was copied." >&2
            if [[ $name == COINMSTR.BAK ]]; then
                echo "COINMSTR.BAK holds the last master file: rename it to COINMSTR." >&2
            fi
            exit 73
        fi
    done
}

fill_with_samples() {
    local into=$1 f name
    refuse_cut_short "$into"
    if [[ -f $root/samples/COINMSTR ]]; then
        for f in "$root"/samples/*; do
            name=$(basename "$f")
            # Never overwrite a coin file that is already there.
            if [[ -f $f && $name != README.md && ! -e $into/$name ]]; then cp -- "$f" "$into/$name"; fi
        done
    else
        "$root/build/make_samples" "$into" >/dev/null
    fi
}

if ((empty)); then
    "$root/build/quarvel" init "$dir"
elif [[ -z $dir ]]; then
    dir=$default_dir
    # Collections used to live in collection/ inside the checkout, where git clean deletes
    # them: the first start moves one found there to the data folder.
    if [[ -d $root/collection && ! -e $dir/COINMSTR ]]; then
        mkdir -p -- "$(dirname "$dir")"
        if [[ -d $dir ]]; then rmdir -- "$dir" 2>/dev/null || true; fi
        if [[ ! -e $dir ]]; then
            mv -- "$root/collection" "$dir"
            echo "Moved your collection from $root/collection to $dir."
        fi
    fi
    if [[ -d $root/collection ]]; then
        echo "Note: $root/collection is left as it is; the collection in use is $dir." >&2
    fi
    if [[ ! -e $dir/COINMSTR ]]; then
        mkdir -p -- "$dir"
        fill_with_samples "$dir"
        echo "New collection in $dir, filled with the sample collection."
    fi
else
    mkdir -p -- "$dir"
    if [[ ! -e $dir/COINMSTR ]]; then
        refuse_cut_short "$dir"
        echo "No COINMSTR in $dir: copying the sample collection there."
        fill_with_samples "$dir"
    fi
fi

exec "$root/build/quarvel" --data "$dir" "$@"
