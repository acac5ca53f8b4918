#pragma once

// The records a packet walk and a sound read hand back (WorkerRecord.h: three
// numbers each, one record per packet or frame), read by the program with
// every number checked in its full width against what the file can hold
// before it is believed. One record past them refuses the whole walk: a worker
// taken over by its file may send anything.

#include "SoundFrames.h"

#include <cstdint>
#include <vector>

namespace ravel {

struct PacketTimes
{
    int64_t presentation = 0; // INT64_MIN: none
    int64_t decoding = 0; // INT64_MIN: none
    int64_t duration = 0;
};

// False unless each time is none or a time of the file (isTimeOfFile) and
// each duration one of the file (isDurationOfFile).
bool readPackets(const std::vector<uint8_t>& bytes, int64_t fileBytes, std::vector<PacketTimes>* packets);
// False unless each frame's time is one of the file, its duration one of the
// file, and its peak a sample's size a float holds (or no sample's, minus
// infinity).
bool readSoundFrames(const std::vector<uint8_t>& bytes, int64_t fileBytes, std::vector<AudioFrame>* frames);

} // namespace ravel
