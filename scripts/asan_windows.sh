#!/usr/bin/env bash
# Builds the window tests with AddressSanitizer and UBSan into build-asan/ (or $TOVIK_ASAN_BUILD_DIR) and
# runs the ones that open and close windows: chat and group windows through their registries (freed
# ones too), the notice popups, the unread box and the schedule with its reminder popup. Any leak,
# double free, use after free or undefined behaviour fails the run. Only these test programs (the
# planner's in its two halves) are built, two jobs at a time ($TOVIK_ASAN_JOBS). Extra arguments go to
# the tests.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${TOVIK_ASAN_BUILD_DIR:-$here/build-asan}"
bash "$here/scripts/setup.sh"
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1
[ -f "$build/build.ninja" ] || cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOVIK_SANITIZE=ON
cmake --build "$build" --parallel "${TOVIK_ASAN_JOBS:-2}" --target test_app test_mainwnd test_mainwnd_x11 test_calendar test_calendar_core
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$here/tests/support/lsan.supp"
filter='ChatWindowRegistry*:GroupWindowRegistry*:NoticePopup*:UnreadQueue*:SmallDialogs*:TrayMenu*:ReminderNoticeActions*:AppSettingsLinks*'
QT_QPA_PLATFORM=offscreen "$build/tests/test_app" --gtest_filter="$filter" "$@"
QT_QPA_PLATFORM=offscreen "$build/tests/test_mainwnd" --gtest_filter="$filter" "$@"
QT_QPA_PLATFORM=offscreen "$build/tests/test_calendar" "$@"
QT_QPA_PLATFORM=offscreen "$build/tests/test_calendar_core" "$@"
runner=()
[ -z "${DISPLAY:-}" ] && runner=(xvfb-run -a -s "-screen 0 1280x1024x24")
"${runner[@]}" "$build/tests/test_mainwnd_x11" --gtest_filter='Notices*' "$@"
