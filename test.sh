#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: a Release build with the unit
# and end-to-end tests, the counts of the durability proofs, run.sh on a moved checkout, a
# build under AddressSanitizer and UndefinedBehaviorSanitizer, a brief run of every fuzz
# target, clang-tidy over src/ and the clang-format check. Warnings are errors in the Release
# and sanitizer builds; QUARVEL_JOBS sets the parallel jobs of the builds and of ctest.
#   ./test.sh [-v] [--quick]   one line per stage; -v shows every stage's output as it runs;
#                              --quick: only the Release build and the unit and end-to-end tests
# The whole output goes to build/test.log; a stage that fails also shows its own part.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$root"
verbose=0
quick=0
for arg in "$@"; do
    case $arg in
        -v | --verbose) verbose=1 ;;
        --quick) quick=1 ;;
        *)
            echo "usage: ./test.sh [-v] [--quick]" >&2
            exit 2
            ;;
    esac
done

# Scratch files of every stage (and of the tests, through TMPDIR) stay in one folder of
# the checkout that is removed at the end, so nothing is left in /tmp.
scratch=$root/build-tmp
rm -rf -- "$scratch"
mkdir -p -- "$scratch"
export TMPDIR=$scratch
# tmux keeps its sockets under TMUX_TMPDIR; a socket path must stay short.
if ((${#scratch} < 60)); then export TMUX_TMPDIR=$scratch; fi
log=$scratch/test.log
: >"$log"
finish() {
    local status=$?
    mkdir -p -- "$root/build"
    mv -f -- "$log" "$root/build/test.log" 2>/dev/null || true
    rm -rf -- "$scratch"
    exit "$status"
}
trap finish EXIT

# shellcheck source=tools/install_deps.sh
source tools/install_deps.sh
jobs=$(quarvel_jobs)

stages=0
started=$SECONDS
# stage NAME COMMAND [ARG...]: runs one stage with `set -e`, its output kept in the log;
# prints one line, and on a failure the stage's output, then ends the run. A stage may
# call stage_note TEXT to add a few words (counts, say) to its line.
stage() {
    local name=$1 status=0 begun=$SECONDS note=
    shift
    stages=$((stages + 1))
    local part=$scratch/stage-$stages.log
    note_file=$scratch/stage-$stages.note
    : >"$note_file"
    printf '== %s\n' "$name" >>"$log"
    if ((verbose)); then
        echo "== $name"
        set +e
        (set -e; "$@") 2>&1 | tee "$part"
        status=${PIPESTATUS[0]}
        set -e
    else
        printf '%-44s ' "$name"
        set +e
        (set -e; "$@") >"$part" 2>&1
        status=$?
        set -e
    fi
    cat "$part" >>"$log"
    note=$(tail -n 1 "$note_file")
    if ((status != 0)); then
        if ((verbose)); then
            echo "== $name: FAILED (status $status)"
        else
            echo "FAILED (status $status)"
            echo "---- output of: $name ----"
            cat "$part"
            echo "----"
        fi
        echo "Full log: build/test.log" >&2
        exit 1
    fi
    if ((verbose)); then
        echo "== $name: ok${note:+, $note} ($((SECONDS - begun)) s)"
    else
        echo "ok${note:+, $note} ($((SECONDS - begun)) s)"
    fi
}
stage_note() { echo "$*" >>"$note_file"; }

# ctest in a build folder, noting how many tests ran; QUARVEL_JOBS sets how many at once.
run_ctest() {
    local dir=$1 out=$scratch/ctest.out
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" | tee "$out"
    stage_note "$(grep -oE '[0-9]+ tests failed out of [0-9]+' "$out" | sed -E 's/.* out of //') tests"
}

release_build() {
    quarvel_configure build -DCMAKE_BUILD_TYPE=Release -DQUARVEL_TESTS=ON -DQUARVEL_BENCH=ON \
        -DQUARVEL_WERROR=ON
    quarvel_quietly cmake --build build -j "$jobs"
}

# The committed samples must be what the generator makes: a drift means the record
# encoding changed, and the byte layout of the data files must never change.
check_samples() {
    local now=$scratch/samples
    mkdir -p "$now"
    build/make_samples "$now" >/dev/null
    if ! diff -r -x README.md samples "$now"; then
        echo "samples/ differs from what build/make_samples writes; regenerate it." >&2
        return 1
    fi
}

sanitizer_build() {
    quarvel_configure build-asan -DQUARVEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQUARVEL_TESTS=ON -DQUARVEL_BENCH=OFF -DQUARVEL_WERROR=ON
    quarvel_quietly cmake --build build-asan -j "$jobs"
}

sanitizer_tests() {
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_ctest build-asan
}

# The durability proofs report their counts: the fault sweep, the power cut at every change
# and SIGKILL before every call of every writing function, and both sorts killed at every
# call, backup and restore under all three, and the change of several files at once (they ran
# in ctest; this shows the figures).
proofs() {
    local out=build/proofs.log
    build/quarvel_tests --gtest_filter='FaultSweep.*:Proofs.*:CrashTest.*:CliProofs.*:OutputProofs.*:BackupProofs.*:ChangeProofs.*:UndoProofs.*' >"$out" 2>&1 || {
        tail -n 60 "$out"
        return 1
    }
    grep -E '^(outputs )?(fault sweep|power cut|crash):|: killed at ' "$out"
    # One group a writer: the terminal functions, then each part of the command line.
    local counts sorts
    counts=$(awk '
        /^(outputs )?(fault sweep|power cut|crash): / {
            group = "functions"
            if ($0 ~ /^outputs /) group = "-o outputs"
            if (match($0, /\(([^)]*)\)$/)) group = substr($0, RSTART + 1, RLENGTH - 2)
            kind = $0 ~ /fault sweep/ ? "sweep" : $0 ~ /power cut/ ? "power cut" : "kill"
            split($0, words, ": ")
            split(words[2], n, " ")
            lost += ($0 ~ /fault sweep/) ? n[5] : n[4]
            if (!(group in text)) order[++groups] = group
            text[group] = text[group] (text[group] == "" ? "" : ", ") kind " " n[1]
        }
        END {
            for (i = 1; i <= groups; i++) printf "%s%s: %s", (i > 1 ? "; " : ""), order[i], text[order[i]]
            printf "; %d lost\n", lost
        }' "$out")
    sorts=$(awk -F': killed at ' 'NF > 1 { n += $2 } END { print n + 0 }' "$out")
    stage_note "$counts; sorts killed at $sorts points"
}

fuzz_build() {
    CXX=clang++ quarvel_configure build-fuzz -DQUARVEL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
    quarvel_quietly cmake --build build-fuzz -j "$jobs"
    fuzz/make_seeds.sh samples "$scratch/corpus/whole"
    fuzz/make_reader_seeds.sh samples "$scratch/corpus"
}

# fuzz_one TARGET CORPUS SECONDS: hostile input under the whole program or through one
# reader, briefly (see the README for the long run); a fault's input is kept beside test.sh.
fuzz_one() {
    local log=build-fuzz/$1.log status=0
    ASAN_OPTIONS=detect_leaks=1 "build-fuzz/$1" -max_total_time="$3" -timeout=20 \
        -print_final_stats=1 -artifact_prefix="$root/fuzz-$1-" "$2" >"$log" 2>&1 || status=$?
    if ((status != 0)); then
        tail -n 60 "$log"
        echo "The fuzz target $1 found a fault; its input is saved as $root/fuzz-$1-*." >&2
        return 1
    fi
    stage_note "$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log") inputs in $3 s"
}

# The README's install, line by line as it is written there, in a fresh copy of the
# checkout with a home folder of its own: the program, its manual page and the completions
# land under ~/.local, so the README cannot drift from what works.
readme_install_lines() {
    awk '/^To install the program/ { found = 1; next }
         found && /^```/ { if (inside) exit; inside = 1; next }
         inside { print }' README.md
}

install_check() {
    local checkout=$scratch/install-checkout home=$scratch/install-home line
    local lines=()
    mapfile -t lines < <(readme_install_lines)
    ((${#lines[@]} > 0)) || { echo "README.md shows no install lines" >&2; return 1; }
    mkdir -p "$checkout" "$home"
    git ls-files -z --cached --others --exclude-standard | tar -c --null -T - |
        tar -x -C "$checkout"
    for line in "${lines[@]}"; do
        echo "\$ $line"
        (cd "$checkout" && HOME=$home CMAKE_BUILD_PARALLEL_LEVEL=$jobs bash -euo pipefail -c "$line") ||
            { echo "the README's line failed: $line" >&2; return 1; }
    done
    local prefix=$home/.local
    [[ -x $prefix/bin/quarvel ]] || { echo "no $prefix/bin/quarvel" >&2; return 1; }
    [[ $("$prefix/bin/quarvel" --version) == "quarvel 1.1" ]]
    local page=$prefix/share/man/man1/quarvel.1
    [[ -f $page ]] || { echo "no $page" >&2; return 1; }
    if command -v groff >/dev/null 2>&1; then
        local warnings
        warnings=$(groff -man -ww -z "$page" 2>&1)
        [[ -z $warnings ]] || { echo "$warnings" >&2; return 1; }
    fi
    local completion
    for completion in bash-completion/completions/quarvel zsh/site-functions/_quarvel \
        fish/vendor_completions.d/quarvel.fish; do
        [[ -s $prefix/share/$completion ]] || { echo "no $prefix/share/$completion" >&2; return 1; }
        cmp -s "$prefix/share/$completion" "build/completions/${completion##*/}" ||
            { echo "$prefix/share/$completion is not what the program prints" >&2; return 1; }
    done
    stage_note "the README's ${#lines[@]} lines: bin/quarvel, man1/quarvel.1 and the completions"
}

# The Debian package, from a build folder of its own (the runtime shared, Debian's hardening
# flags): its files, lintian with no errors, and the program run from the unpacked package.
# Nothing is installed onto this machine.
debian_package() {
    quarvel_configure build-deb -DCMAKE_BUILD_TYPE=Release -DQUARVEL_TESTS=OFF \
        -DQUARVEL_BENCH=OFF -DQUARVEL_PACKAGE=ON
    quarvel_quietly cmake --build build-deb -j "$jobs"
    rm -f build-deb/quarvel_*.deb
    (cd build-deb && quarvel_quietly cpack -G DEB)
    local version deb
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-deb/CMakeCache.txt)
    deb=build-deb/quarvel_${version}_$(dpkg --print-architecture).deb
    [[ -f $deb ]] || { echo "no $deb" >&2; return 1; }
    local listing=$scratch/deb-files path
    dpkg-deb -c "$deb" | tee "$listing"
    for path in bin/quarvel share/man/man1/quarvel.1.gz \
        share/bash-completion/completions/quarvel share/zsh/site-functions/_quarvel \
        share/fish/vendor_completions.d/quarvel.fish share/doc/quarvel/README.md \
        share/doc/quarvel/changelog.gz share/doc/quarvel/copyright; do
        grep -qE " \./usr/$path\$" "$listing" || { echo "$deb holds no /usr/$path" >&2; return 1; }
    done
    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    for path in libstdc++6 libncursesw6 libarchive13 libxlsxwriter4 zlib1g; do
        [[ ", $depends," == *", $path"[\ ,]* ]] || { echo "no $path in Depends" >&2; return 1; }
    done
    local lint=$scratch/lintian.out status=0
    lintian "$deb" >"$lint" 2>&1 || status=$?
    grep -v 'running with root privileges' "$lint" || true
    if ((status != 0)) || grep -q '^E: ' "$lint"; then
        echo "lintian found errors (status $status)" >&2
        return 1
    fi
    # Unpacked, not installed: the program links the C++ runtime and ncurses shared, is
    # stripped, and backs up and restores a collection from there.
    local unpacked=$scratch/deb-root program
    dpkg-deb -x "$deb" "$unpacked"
    program=$unpacked/usr/bin/quarvel
    readelf -d "$program" | grep -q 'NEEDED.*libstdc++' || { echo "libstdc++ is not shared" >&2; return 1; }
    readelf -d "$program" | grep -q 'NEEDED.*libncursesw' || { echo "ncurses is not shared" >&2; return 1; }
    readelf -S "$program" | grep -q '\.symtab' && { echo "the program is not stripped" >&2; return 1; }
    [[ $("$program" --version) == "quarvel $version" ]]
    cp -R samples "$scratch/deb-collection"
    (cd "$scratch/deb-collection" && XDG_DATA_HOME=$scratch/deb-xdg XDG_STATE_HOME=$scratch/deb-xdg \
        "$program" backup -o "$scratch/deb-backup.tar.gz")
    XDG_DATA_HOME=$scratch/deb-xdg XDG_STATE_HOME=$scratch/deb-xdg \
        "$program" restore "$scratch/deb-backup.tar.gz" --data "$scratch/deb-restored"
    cmp samples/COINMSTR "$scratch/deb-restored/COINMSTR"
    local warnings
    warnings=$(grep -c '^W: ' "$lint" || true)
    stage_note "$(basename "$deb"), lintian: no errors, $warnings warnings"
}

# Printing through a real CUPS queue to PDF (tests/cups): the stage says when it was skipped.
cups_printing() {
    local out=$scratch/cups.out
    tests/cups/cups_test.sh build/quarvel | tee "$out"
    stage_note "$(tail -n 1 "$out")"
}

# clang-tidy with the checks of .clang-tidy over src/, through the Release build's compile
# commands.
static_analysis() {
    local out=$scratch/tidy.out
    tools/clang_tidy.sh build "$jobs" | tee "$out"
    stage_note "$(tail -n 1 "$out" | sed 's/^clang-tidy: //')"
}

formatting() {
    if ! command -v clang-format >/dev/null 2>&1; then
        stage_note "clang-format not installed: not checked"
        return 0
    fi
    local dirs=() d
    for d in src tests bench tools fuzz; do [[ -d $d ]] && dirs+=("$d"); done
    mapfile -d '' sources < <(find "${dirs[@]}" -type f \
        \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) -print0 | sort -z)
    if ((${#sources[@]} > 0)); then
        clang-format --dry-run --Werror "${sources[@]}"
    fi
    stage_note "${#sources[@]} files clean"
}

stage "Installing what the tests need" quarvel_install_deps test
stage "Release build" release_build
stage "Unit and end-to-end tests" run_ctest build
# The edit-test loop stops here; CI runs the whole.
if ((quick)); then
    echo "All $stages stages of the quick run passed in $(((SECONDS - started) / 60))m $(((SECONDS - started) % 60))s. Full log: build/test.log"
    exit 0
fi
stage "Durability proofs" proofs
stage "Sample collection" check_samples
stage "Install and manual page" install_check
stage "Printing through CUPS" cups_printing
stage "Debian package" debian_package
stage "run.sh on a moved checkout" tests/run_sh_test.sh "$root/build-run-sh"
stage "Sanitizer build" sanitizer_build
stage "Tests under the sanitizers" sanitizer_tests
stage "Fuzz build" fuzz_build
# QUARVEL_FUZZ_SECONDS sets the length of the whole-program run, QUARVEL_FUZZ_READER_SECONDS
# that of each reader's.
stage "Fuzzing the whole program" fuzz_one quarvel_fuzz "$scratch/corpus/whole" \
    "${QUARVEL_FUZZ_SECONDS:-30}"
for reader in master_file coin_file archive_index numbers key_decoder line_input import_rows backup_archive snapshot; do
    stage "Fuzzing the reader $reader" fuzz_one "quarvel_fuzz_$reader" "$scratch/corpus/$reader" \
        "${QUARVEL_FUZZ_READER_SECONDS:-10}"
done
stage "clang-tidy" static_analysis
stage "Formatting" formatting
echo "All $stages stages passed in $(((SECONDS - started) / 60))m $(((SECONDS - started) % 60))s. Full log: build/test.log"
