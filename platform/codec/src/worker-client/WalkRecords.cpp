#include "WalkRecords.h"

#include "FileTimes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace ravel {

namespace {

bool isPacketTime(int64_t time, int64_t fileBytes)
{
    return time == INT64_MIN || isTimeOfFile(time, fileBytes);
}

// A frame without samples has none: minus infinity.
bool isPeak(double peak)
{
    return (peak >= 0 && peak <= FLT_MAX) || peak == -HUGE_VAL;
}

// Each record of bytes read by take into *records, all or none: take is
// false for a record not believed.
template<typename Record, typename Take>
bool readRecords(RecordReader& record, int64_t fileBytes, std::vector<Record>* records, Take take)
{
    if (record.left() % kWalkRecordBytes != 0
        || record.left() / kWalkRecordBytes > static_cast<uint64_t>(mostWalkRecords(fileBytes)))
        return false;
    std::vector<Record> read;
    while (!record.atEnd()) {
        Record one;
        if (!take(record, &one))
            return false;
        read.push_back(one);
    }
    if (!record.good())
        return false;
    *records = std::move(read);
    return true;
}

} // namespace

int64_t mostWalkRecords(int64_t fileBytes)
{
    return std::max<int64_t>(0, std::min(fileBytes, kMaxWalkRecords));
}

bool readPackets(RecordReader& record, int64_t fileBytes, std::vector<PacketTimes>* packets)
{
    return readRecords(record, fileBytes, packets, [fileBytes](RecordReader& record, PacketTimes* packet) {
        packet->presentation = record.takeNumber();
        packet->decoding = record.takeNumber();
        packet->duration = record.takeNumber();
        return isPacketTime(packet->presentation, fileBytes) && isPacketTime(packet->decoding, fileBytes)
               && isDurationOfFile(packet->duration, fileBytes);
    });
}

bool readSoundFrames(RecordReader& record, int64_t fileBytes, std::vector<AudioFrame>* frames)
{
    return readRecords(record, fileBytes, frames, [fileBytes](RecordReader& record, AudioFrame* frame) {
        frame->time = record.takeNumber();
        frame->duration = record.takeNumber();
        const double peak = record.takeReal();
        // Narrowed to a float only once it is one a float holds.
        frame->peak = isPeak(peak) ? static_cast<float>(peak) : 0;
        return isTimeOfFile(frame->time, fileBytes) && isDurationOfFile(frame->duration, fileBytes) && isPeak(peak);
    });
}

} // namespace ravel
