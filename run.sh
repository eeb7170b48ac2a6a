#!/usr/bin/env bash
# Installs what is missing, builds Quarvel and starts it on a collection folder:
#   ./run.sh [DIR]     (DIR defaults to collection/ here; a new one gets the samples)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# A folder given on the command line is taken relative to where the user stands.
dir=${1:-$root/collection}
mkdir -p -- "$dir"
dir=$(cd -- "$dir" && pwd)

cd "$root"
# shellcheck source=tools/install_deps.sh
source tools/install_deps.sh
quarvel_install_deps build

echo "Building..."
quarvel_configure build -DCMAKE_BUILD_TYPE=Release
quarvel_quietly cmake --build build -j "$(quarvel_jobs)" --target quarvel make_samples

if [[ ! -e $dir/COINMSTR ]]; then
    echo "No COINMSTR in $dir: copying the sample collection there."
    if [[ -f samples/COINMSTR ]]; then
        for f in samples/*; do
            name=$(basename "$f")
            # Never overwrite a coin file that is already there.
            [[ -f $f && $name != README.md && ! -e $dir/$name ]] && cp -- "$f" "$dir/$name"
        done
    else
        build/make_samples "$dir"
    fi
fi

cd "$dir"
exec "$root/build/quarvel"
