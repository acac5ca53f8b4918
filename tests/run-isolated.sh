#!/usr/bin/env bash
# Runs one test executable with a private home, XDG folders and temporary folder,
# a fixed locale and no display, so that no test touches the real home. The
# time zone is the caller's: CTest runs the date-sensitive tests again under
# other zones.
set -u
sandbox=$(mktemp -d "${TMPDIR:-/tmp}/parlowe-test.XXXXXX")
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox"/{home,config,data,cache,state,runtime,tmp}
chmod 700 "$sandbox/runtime"
unset PARLOWE_DEVICE_LAB DISPLAY WAYLAND_DISPLAY
export HOME="$sandbox/home"
export XDG_CONFIG_HOME="$sandbox/config" XDG_DATA_HOME="$sandbox/data" XDG_CACHE_HOME="$sandbox/cache"
export XDG_STATE_HOME="$sandbox/state" XDG_RUNTIME_DIR="$sandbox/runtime" TMPDIR="$sandbox/tmp"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
export QT_QPA_PLATFORM=offscreen
# No test reaches the internet; the analytics tests switch it on against a local server.
export PARLOWE_ANALYTICS=0
# Nor does the automatic update check; the update tests read a local feed.
export PARLOWE_AUTO_UPDATE=0
"$@"
