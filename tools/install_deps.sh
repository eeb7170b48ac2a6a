# Installs the Debian packages the build (and, with "test", the test run) needs, and only
# those that are missing. Sourced by run.sh and test.sh; call: quarvel_install_deps build|test
# shellcheck shell=bash

# Each entry is "package" or "package:command"; with a command its presence on PATH is
# enough, so a toolchain installed some other way is not fought with.
quarvel_build_packages=(
    g++:g++
    cmake:cmake
    pkg-config:pkg-config
    libncurses-dev
    libcli11-dev
    libcsv-dev
    nlohmann-json3-dev
    libsqlite3-dev
    libarchive-dev
    zlib1g-dev
    nettle-dev
    libxlsxwriter-dev
)
quarvel_test_packages=(
    libgtest-dev
    libbenchmark-dev
    tmux:tmux
    strace:strace
    python3:python3
    procps:pgrep
    clang:clang
    libclang-rt-14-dev
    clang-format:clang-format
    clang-tidy:clang-tidy
    sqlite3:sqlite3
    git:git
    bash-completion
    zsh:zsh
    fish:fish
    lintian:lintian
    dpkg-dev:dpkg-shlibdeps
    groff-base:groff
)

# A real print queue for the CUPS stage of test.sh, installed only when QUARVEL_CUPS=1 asks
# (the stage is skipped without them).
quarvel_cups_packages=(
    cups:cupsd
    cups-client:lp
    cups-bsd
    cups-filters
    poppler-utils:pdfinfo
)

quarvel_package_missing() {
    local entry=$1 package=${1%%:*} command=
    [[ $entry == *:* ]] && command=${entry#*:}
    if [[ -n $command ]] && command -v "$command" >/dev/null 2>&1; then
        return 1
    fi
    [[ $(dpkg-query -W -f='${Status}' "$package" 2>/dev/null) != "install ok installed" ]]
}

quarvel_install_deps() {
    local -a wanted=("${quarvel_build_packages[@]}") missing=()
    [[ ${1:-} == test ]] && wanted+=("${quarvel_test_packages[@]}")
    [[ ${1:-} == test && ${QUARVEL_CUPS:-} == 1 ]] && wanted+=("${quarvel_cups_packages[@]}")
    # Either build tool will do; make is what CMake picks by default.
    if ! command -v make >/dev/null 2>&1 && ! command -v ninja >/dev/null 2>&1; then
        wanted+=(make:make)
    fi
    local entry
    for entry in "${wanted[@]}"; do
        if quarvel_package_missing "$entry"; then missing+=("${entry%%:*}"); fi
    done
    ((${#missing[@]} == 0)) && return 0

    local -a as_root=()
    if [[ $(id -u) -ne 0 ]]; then
        if command -v sudo >/dev/null 2>&1; then
            as_root=(sudo)
        else
            echo "Missing packages: ${missing[*]}; install them as root (no sudo here)." >&2
            return 1
        fi
    fi
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "Missing packages: ${missing[*]}; no apt-get to install them with." >&2
        return 1
    fi
    echo "Installing: ${missing[*]}"
    local log
    log=$(mktemp)
    if ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq >"$log" 2>&1 ||
        ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y -qq --no-install-recommends "${missing[@]}" >>"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        echo "Installing ${missing[*]} failed." >&2
        return 1
    fi
    rm -f "$log"
}

# Runs a command with its output kept back, showing it only when the command fails.
quarvel_quietly() {
    local log status=0
    log=$(mktemp)
    "$@" >"$log" 2>&1 || status=$?
    if ((status != 0)); then
        cat "$log" >&2
        echo "Failed ($status): $*" >&2
    fi
    rm -f "$log"
    return "$status"
}

# Configures a build folder; the generator is chosen only for a folder not yet configured,
# since CMake refuses to switch generators in place.
quarvel_configure() {
    local dir=$1
    shift
    local -a generator=()
    if [[ ! -f $dir/CMakeCache.txt ]] && ! command -v make >/dev/null 2>&1 &&
        command -v ninja >/dev/null 2>&1; then
        generator=(-G Ninja)
    fi
    # A checkout that was moved or copied carries a cache that names the old place, which
    # CMake refuses; the folder is only build output, so it starts afresh.
    if [[ -f $dir/CMakeCache.txt ]]; then
        local home
        home=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$dir/CMakeCache.txt")
        if [[ $home != "$PWD" ]]; then
            echo "$dir was configured for $home: configuring it afresh for $PWD."
            rm -rf -- "$dir"
        fi
    fi
    # A compiler cache, where the machine has one, makes rebuilds of several build folders cheap.
    local -a launcher=()
    if command -v ccache >/dev/null 2>&1; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    quarvel_quietly cmake -S . -B "$dir" "${generator[@]}" "${launcher[@]}" "$@"
}

# Parallel jobs for a build; QUARVEL_JOBS overrides.
quarvel_jobs() {
    echo "${QUARVEL_JOBS:-$(nproc 2>/dev/null || echo 4)}"
}

# Runs a build command showing only how far it has got: one line rewritten in place on a
# terminal, else a line at every tenth; the whole output only when the build fails. Both
# CMake's Makefile percentages and Ninja's [done/total] are read.
quarvel_build_progress() {
    local log status line percent shown=-1 tty=0
    [[ -t 1 ]] && tty=1
    log=$(mktemp)
    while IFS= read -r line; do
        printf '%s\n' "$line" >>"$log"
        percent=
        if [[ $line =~ ^\[\ *([0-9]+)%\] ]]; then
            percent=${BASH_REMATCH[1]}
        elif [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]] && ((BASH_REMATCH[2] > 0)); then
            percent=$((BASH_REMATCH[1] * 100 / BASH_REMATCH[2]))
        fi
        # Each target of several counts from 0 again: the line only ever goes up.
        if [[ -z $percent ]] || ((percent <= shown)); then continue; fi
        if ((tty)); then
            printf '\rBuilding... %3d%%' "$percent"
        elif ((percent / 10 != shown / 10)); then
            echo "Building... $percent%"
        fi
        shown=$percent
    done < <("$@" 2>&1; echo "quarvel-build-status $?")
    status=$(sed -n 's/^quarvel-build-status //p' "$log" | tail -n 1)
    ((tty && shown >= 0)) && echo
    if [[ $status != 0 ]]; then
        grep -v '^quarvel-build-status ' "$log" >&2
        echo "Failed ($status): $*" >&2
    fi
    rm -f "$log"
    return "${status:-1}"
}
