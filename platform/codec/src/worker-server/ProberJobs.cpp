/*
 * Runs the worker's file jobs. Each opens the file at kWorkerFileSlot through the view that leads
 * its colon-separated argument, runs a MediaProber or AudioReader over it, writes facts, a BMP or
 * a record to the result slot, and answers "done ..." or "refused". probeJob alone keeps its
 * prober open afterwards: it takes asks on the answer slot, and each ask brings a new result
 * descriptor that is placed at kWorkerResultSlot before askOf runs it. The single-shot jobs and
 * the asks share frameOf and packetsOf, so both decode and walk packets the same way.
 */
#include "ProberJobs.h"

#include "AudioReader.h"
#include "MediaProber.h"
#include "Picture.h"
#include "ProbeFacts.h"
#include "WorkerJobs.h"
#include "WorkerRecord.h"
#include "WorkerChannel.h"

extern "C" {
#include <libavcodec/avcodec.h>
}
#include <libheif/heif.h>

#include <cstdlib>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace ravel {

namespace {

// Splits at every ':'. Empty fields between colons are kept, a trailing colon adds none, and an
// empty argument gives no fields; for example "v:0:5" gives {"v","0","5"}.
std::vector<std::string> fieldsOf(const std::string& argument)
{
    std::vector<std::string> fields;
    std::istringstream from(argument);
    std::string field;
    while (std::getline(from, field, ':'))
        fields.push_back(field);
    return fields;
}

// A missing field reads as 0, and so does one strtoll cannot parse. So "frame:v" decodes image 0
// at time 0 with width and height 0.
int64_t numberAt(const std::vector<std::string>& fields, size_t at)
{
    return at < fields.size() ? std::strtoll(fields[at].c_str(), nullptr, 10) : 0;
}

// The prober over the file at its slot, opened, or null.
std::unique_ptr<MediaProber> openProber(const std::string& view)
{
    StreamPtr stream(ReadStream::openView(kWorkerFileSlot, view));
    auto prober = std::make_unique<MediaProber>();
    return stream && prober->open(stream.get()) ? std::move(prober) : nullptr;
}

bool writeRecord(const RecordWriter& record)
{
    return writeWorkerResult(record.bytes().data(), record.bytes().size());
}

// A frame of the open prober: fields from at on are IMAGE TIME WIDTH HEIGHT ROTATION MIRROR.
std::string frameOf(MediaProber& prober, const std::vector<std::string>& fields, size_t at)
{
    // Image 0 keeps the prober's current image. Any other image is selected first, and if
    // selecting it fails the ask is refused without decoding.
    const auto image = static_cast<int>(numberAt(fields, at));
    if (image != 0 && !prober.selectImage(image))
        return "refused";
    // The orientation, from fields at+4 and at+5, must be set before decodeFrame so the frame
    // comes out turned.
    prober.setOrientation(static_cast<int>(numberAt(fields, at + 4)), static_cast<int>(numberAt(fields, at + 5)));
    unsigned char* bmp = prober.decodeFrame(numberAt(fields, at + 1), static_cast<int>(numberAt(fields, at + 2)),
                                            static_cast<int>(numberAt(fields, at + 3)));
    // A null buffer is refused. The buffer is freed with std::free whether or not it was written.
    const bool written = bmp && writeWorkerResult(bmp, bmpLength(bmp));
    std::free(bmp);
    return written ? "done" : "refused";
}

std::string packetsOf(MediaProber& prober)
{
    RecordWriter record;
    int64_t presentation = 0;
    int64_t decoding = 0;
    int64_t duration = 0;
    int64_t count = 0;
    // The walk stops after kMaxWalkRecords packets or when readPacket fails. Each packet adds
    // three numbers to the record.
    while (count < kMaxWalkRecords && prober.readPacket(&presentation, &decoding, &duration)) {
        record.putNumber(presentation);
        record.putNumber(decoding);
        record.putNumber(duration);
        ++count;
    }
    // "done 1" marks a partial list, either because the walk hit the cap or because the prober
    // reports its packets cut.
    const bool cut = count == kMaxWalkRecords || prober.packetsCut();
    return writeRecord(record) ? std::string(cut ? "done 1" : "done 0") : "refused";
}

// One ask of a kept prober: "frame:IMAGE:TIME:WIDTH:HEIGHT:ROTATION:MIRROR" or "packets".
std::string askOf(MediaProber& prober, const std::string& ask)
{
    const std::vector<std::string> fields = fieldsOf(ask);
    if (!fields.empty() && fields[0] == "frame")
        return frameOf(prober, fields, 1);
    return ask == "packets" ? packetsOf(prober) : "refused";
}

} // namespace

// Opens and frees one context per listed decoder, so that each decoder's first-open setup runs
// here. Decoders not built in are skipped.
void warmDecoders()
{
    heif_init(nullptr);
    for (const AVCodecID id : {AV_CODEC_ID_MJPEG, AV_CODEC_ID_PNG, AV_CODEC_ID_H264, AV_CODEC_ID_HEVC,
                               AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC, AV_CODEC_ID_MP3, AV_CODEC_ID_OPUS}) {
        const AVCodec* codec = avcodec_find_decoder(id);
        AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (context)
            avcodec_open2(context, codec, nullptr);
        avcodec_free_context(&context);
    }
}

std::string probeJob(const std::string& argument)
{
    const std::unique_ptr<MediaProber> prober = openProber(argument);
    if (!prober)
        return "refused";
    const std::vector<uint8_t> facts = writeFacts(prober->facts());
    if (!writeWorkerResult(facts.data(), facts.size()))
        return "refused";
    // The prober stays open for the program's asks (WorkerSession) until it ends them.
    if (!sendAnswer(kWorkerAnswerSlot, "done"))
        return "done";
    std::string ask;
    int result = -1;
    // Each ask's descriptor is duplicated onto kWorkerResultSlot so that writeWorkerResult writes
    // there. The loop ends when asks stop coming or an answer cannot be sent.
    while (receiveAsk(kWorkerAnswerSlot, &ask, &result)) {
        dup2(result, kWorkerResultSlot);
        close(result);
        if (!sendAnswer(kWorkerAnswerSlot, askOf(*prober, ask)))
            break;
    }
    return "ended";
}

std::string frameJob(const std::string& argument)
{
    const std::vector<std::string> fields = fieldsOf(argument);
    // fields[0] is the view, and the frame's fields follow from index 1.
    const std::unique_ptr<MediaProber> prober = openProber(fields.empty() ? std::string() : fields[0]);
    return prober ? frameOf(*prober, fields, 1) : "refused";
}

std::string packetsJob(const std::string& argument)
{
    const std::unique_ptr<MediaProber> prober = openProber(argument);
    return prober ? packetsOf(*prober) : "refused";
}

std::string audioJob(const std::string& argument)
{
    StreamPtr stream(ReadStream::openView(kWorkerFileSlot, argument));
    AudioReader reader;
    if (!stream || !reader.open(stream.get()))
        return "refused";
    RecordWriter record;
    int64_t count = 0;
    for (std::unique_ptr<AudioFrame> frame = reader.read(); frame && count < kMaxWalkRecords;
         frame = reader.read(), ++count) {
        record.putNumber(frame->time);
        record.putNumber(frame->duration);
        record.putReal(frame->peak);
    }
    // The answer carries the reader's whole duration, even when the record stopped at the cap.
    return writeRecord(record) ? "done " + std::to_string(reader.duration()) : "refused";
}

} // namespace ravel
