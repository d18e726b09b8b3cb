#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
kx_install_packages
# Line tables are all a sanitizer report needs for file and line; full debug
# information would cost a quarter of the compile time. The files compile
# sixteen at a time (KX_UNITY): a clean build parses the same headers once a
# batch instead of once a file, in about half the processor time.
kx_build "$kx_root/build/asan-unity" Debug -DKX_SANITIZE=ON -DKX_UNITY=ON \
    -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1
# The software GL driver and its compiler library come in by dlopen, their
# thread-local data in blocks the C library hands out as the threads first
# touch them. The sanitizer's record of such blocks, taken by intercepting
# that hand-out, has held an entry it cannot read back, and its leak check
# then crashed at exit (a test of GL programs, run with the X display set).
# Without the interception the check scans thread stacks and the static
# thread-local blocks, as before the driver was loaded that way.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$kx_root/tests/lsan.supp
export KESTRIX_HEADLESS=1
# The tests of the toolkit back end need an X display: our own Xvfb, on a
# display number it picks itself, stopped when this script ends however it ends.
kx_start_xvfb
export KX_REQUIRE_DISPLAY=1
cd "$kx_root/build/asan-unity"
# The display tests drive that server with synthetic input. Beside sanitizer
# builds on every core a starved server can hold a window or a click back past
# any wait a test can afford, so they run after the rest, one at a time (they
# share the screen), and one that fails is run once more: a fault fails twice.
# A suite that passes only on its second try is named at the end, so one that
# fails half the time does not go unseen.
status=0
ctest --output-on-failure -j "$(nproc)" -E '/Fltk' "$@" || status=$?
failed_log=Testing/Temporary/LastTestsFailed.log
rm -f "$failed_log"
if ! ctest --output-on-failure -R '/Fltk' "$@"; then
    first=$(sed 's/^[0-9]*://' "$failed_log" 2>/dev/null | sort)
    echo "Display suites failing their first run, run once more:" $first
    second=""
    if ! ctest --output-on-failure -R '/Fltk' --rerun-failed "$@"; then
        status=1
        second=$(sed 's/^[0-9]*://' "$failed_log" 2>/dev/null | sort)
    fi
    passed_second=$(comm -23 <(printf '%s\n' $first) <(printf '%s\n' $second) | grep -v '^$' || true)
    if [ -n "$passed_second" ]; then
        echo "Display suites that needed their second try:"
        printf '  %s\n' $passed_second
    fi
fi
exit "$status"
