#pragma once

// The records a packet walk and a sound read hand back (WorkerRecord.h: three
// numbers each, one record per packet or frame), read by the program with
// every number checked in its full width against what the file can hold
// before it is believed. One record past them refuses the whole walk: a worker
// taken over by its file may send anything.

#include "SoundFrames.h"
#include "WorkerRecord.h"

#include <cstdint>
#include <vector>

namespace ravel {

struct PacketTimes
{
    int64_t presentation = 0; // INT64_MIN: none
    int64_t decoding = 0; // INT64_MIN: none
    int64_t duration = 0;
};

// The most records a walk or a sound read of a file of fileBytes hands back:
// a packet holds at least a byte of the file, and a frame is decoded from a
// packet. Never more than kMaxWalkRecords.
int64_t mostWalkRecords(int64_t fileBytes);

// Each read from record as it is taken, all or none. False unless the
// records are no more than mostWalkRecords, each time is none or a time of
// the file (isTimeOfFile) and each duration one of the file
// (isDurationOfFile); nothing after the first record not believed is read.
bool readPackets(RecordReader& record, int64_t fileBytes, std::vector<PacketTimes>* packets);
// As readPackets; each frame's peak a sample's size a float holds (or no
// sample's, minus infinity).
bool readSoundFrames(RecordReader& record, int64_t fileBytes, std::vector<AudioFrame>* frames);

} // namespace ravel
