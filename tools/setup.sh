#!/usr/bin/env bash
# The two set-up commands of the README:
#   tools/setup.sh run               install what is missing, build, start the program
#   tools/setup.sh test [--sanitize] install what is missing, build, run every test
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-}
sanitize=OFF
build_dir="$root/build"
if [[ "${2:-}" == "--sanitize" ]]; then
    sanitize=ON
    build_dir="$root/build-sanitize"
fi
case "$mode" in
    run|test) ;;
    *) echo "usage: tools/setup.sh run | test [--sanitize]" >&2; exit 2 ;;
esac

bash "$root/tools/debian-packages.sh"

jobs=$(nproc)
# A rebuild, or a build of another clone, compiles only what changed. The
# sloppiness lets the cache serve files compiled against precompiled headers.
launcher=()
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="$root"
    export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Optimised as RelWithDebInfo but without the debugger's information, a third of
# each compile on a machine whose page faults are dear (docs/measurements.md);
# the sanitizers' build keeps it for the lines of their reports.
build_type=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG")
if [[ "$sanitize" == ON ]]; then
    build_type=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi
cmake -S "$root" -B "$build_dir" -G Ninja -DPARLOWE_SANITIZE=$sanitize "${build_type[@]}" "${launcher[@]}" >/dev/null
if [[ "$mode" == "run" ]]; then
    # What the run starts: the program, its media worker and the demo iPhones.
    cmake --build "$build_dir" --parallel "$jobs" --target parlowe parlowe-media-worker parlowe_demo_lab_data
else
    cmake --build "$build_dir" --parallel "$jobs"
fi

if [[ "$mode" == "test" ]]; then
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
    cd "$build_dir"
    ctest --output-on-failure --parallel "$jobs" --timeout 600
    exit $?
fi

# Without a lab of one's own, the program sees the demo iPhones the build made.
export PARLOWE_DEVICE_LAB="${PARLOWE_DEVICE_LAB-$build_dir/demo-lab}"

# The program needs a display: the desktop's, or a virtual one when there is none.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    if ! command -v xvfb-run >/dev/null 2>&1; then
        cat >&2 <<EOT
The program needs a display, and this machine has none (DISPLAY is not set).
Start it from a desktop session, or on a virtual display:
    sudo apt-get install xvfb xauth
    QT_QPA_PLATFORM=xcb PARLOWE_DEVICE_LAB="$PARLOWE_DEVICE_LAB" xvfb-run -a "$build_dir/bin/parlowe"
EOT
        exit 1
    fi
    # A free display number, so that the message can name it.
    number=99
    while [[ -e "/tmp/.X$number-lock" || -e "/tmp/.X11-unix/X$number" ]]; do
        number=$((number + 1))
    done
    # The display's key in a private folder: only this user can look at the window.
    auth_dir=$(mktemp -d "${TMPDIR:-/tmp}/parlowe-display.XXXXXX")
    trap 'rm -rf "$auth_dir"' EXIT
    cat >&2 <<EOT
There is no display here (DISPLAY is not set), so the program runs on the virtual display :$number,
which nobody sees. Its messages go to its log (~/.local/share/Corvane Parlowe/log.txt), not here.
  Take a screenshot from another terminal (import is in the Debian package imagemagick):
    XAUTHORITY=$auth_dir/Xauthority import -display :$number -window root parlowe.png
  or with xwd (in x11-apps):
    XAUTHORITY=$auth_dir/Xauthority xwd -root -display :$number -out parlowe.xwd
  Stop it: Ctrl+C here.
  To see the window, run the same command in a terminal of a desktop session:
    bash tools/setup.sh run
  or over SSH with X forwarding (ssh -X), which sets DISPLAY.
EOT
    QT_QPA_PLATFORM=xcb xvfb-run -n "$number" -f "$auth_dir/Xauthority" -s "-screen 0 1280x800x24" \
        "$build_dir/bin/parlowe"
    exit $?
fi

exec "$build_dir/bin/parlowe"
