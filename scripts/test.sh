#!/usr/bin/env bash
# Installs what is needed, builds Quenloft and its tests, and runs every test: once in an optimised
# build, once under AddressSanitizer and UndefinedBehaviorSanitizer (skip that with QUENLOFT_NO_ASAN=1).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/install-deps.sh"
source "$here/env.sh"

# Every include in src/ points down the rooms (python3 comes with the packages above).
python3 "$here/check-includes.py"

# Tests must not touch the real home folder.
test_home=$(mktemp -d)
trap 'rm -rf "$test_home"' EXIT
# Open to all from the start: a test that refuses a folder to an unprivileged user opens the folders
# above its own for that user and closes them again after, and entries that run side by side would
# otherwise close this one under each other.
chmod 755 "$test_home"
mkdir -p "$test_home/config" "$test_home/Documents" "$test_home/tmp"

# ctest starts no new entry while the load average is at or above a limit: the machine is
# saturated, and an entry started then would share the cores with more work than they can carry.
# The limit is twice the cores, as the load counts our own entries beside whatever else runs. But
# ctest starts nothing at all while the load stays above its limit, so on a machine already busier
# than that when the entries begin, the limit is the load it has plus one per core: the entries
# add no more than that to the other work, and the other work's ups and downs do not stop the run.
load_limit() {
    local cores load
    cores=$(nproc)
    load=$(awk '{ printf "%d", $1 + 0.999 }' /proc/loadavg)
    echo $((2 * cores > load + cores ? 2 * cores : load + cores))
}

run_suite() {
    local dir=$1; shift
    cmake -S "$repo_root" -B "$dir" -G Ninja -DQUENLOFT_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    local limit
    limit=$(load_limit)
    # Whatever a test leaves in the temporary folder, a killed one included, goes with test_home.
    HOME="$test_home" XDG_CONFIG_HOME="$test_home/config" TMPDIR="$test_home/tmp" \
        ctest --test-dir "$dir" --output-on-failure -j "$jobs" --test-load "$limit"
}

run_suite "$repo_root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

if [ "${QUENLOFT_NO_ASAN:-0}" != "1" ]; then
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    run_suite "$repo_root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DQUENLOFT_SANITIZE=ON
fi
