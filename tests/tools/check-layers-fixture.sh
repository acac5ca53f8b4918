#!/usr/bin/env bash
# Runs the layer check on small trees: downward and same-folder includes pass;
# an upward include, a sideways one between controls and engine, and one from
# a subfolder each fail, by name; so do, inside the codec library, an include
# up its folder order, one sideways between folders of a rank, one from the
# program's side into the worker's, and a folder outside the order.
set -euo pipefail
check=$1
tree=$(mktemp -d)
out=$(mktemp)
trap 'rm -rf "$tree" "$out"' EXIT

put() { mkdir -p "$(dirname "$tree/$1")"; printf '%s\n' "$2" > "$tree/$1"; }

put flows/QFlowPage.cpp '#include "QFlowPage.h"'
put flows/QFlowPage.h '#include "QShellPage.h"'
put shell/QShellPage.h '#include <QWidget>'
put platform/device/include/ravel_device.h '#include <stdint.h>'
put foundation/QFileUtil.cpp '#include "ravel_device.h"'
put platform/codec/src/decoding/MediaProber.h '#include "ReadStream.h"'
put platform/codec/src/io/ReadStream.h '#include <memory>'
put platform/codec/src/worker-server/ProberJobs.cpp '#include "MediaProber.h"'
put platform/codec/src/playback/Player.cpp '#include "MediaProber.h"'
"$check" "$tree" > "$out" || { cat "$out"; echo "a clean tree failed"; exit 1; }

put shell/QShellPage.cpp '#include "QFlowPage.h"'
put controls/QButton.cpp '#include "QEngineThing.h"'
put engine/QEngineThing.h ''
put platform/device/src/Probe.cpp '#include "QFileUtil.h"'
put foundation/QFileUtil.h ''
put platform/codec/src/io/UrlSource.cpp '#include "MediaProber.h"'
put platform/codec/src/sound/AudioSink.cpp '#include "Effects.h"'
put platform/codec/src/conversion/Effects.h ''
put platform/codec/src/worker-server/PictureJob.cpp '#include "Player.h"'
put platform/codec/src/playback/Player.h ''
put platform/codec/src/extras/Thing.h ''
if "$check" "$tree" > "$out"; then
    cat "$out"; echo "a broken tree passed"; exit 1
fi
for expected in 'shell/QShellPage.cpp: includes "QFlowPage.h"' 'controls/QButton.cpp: includes "QEngineThing.h"' \
                'platform/device/src/Probe.cpp: includes "QFileUtil.h"' \
                'platform/codec/src/io/UrlSource.cpp: includes "MediaProber.h" from decoding, not below io' \
                'platform/codec/src/sound/AudioSink.cpp: includes "Effects.h" from conversion, not below sound' \
                'platform/codec/src/worker-server/PictureJob.cpp: includes "Player.h" from playback, of the program'"'"'s side' \
                'platform/codec/src/extras: a folder not in the codec'"'"'s folder order' '7 include(s)'; do
    grep -qF "$expected" "$out" || { cat "$out"; echo "missing: $expected"; exit 1; }
done
echo "layer check finds every break"
