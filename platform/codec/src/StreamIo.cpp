#include "StreamIo.h"

#include "Picture.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}
#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace ravel {

namespace {

constexpr int kIoBufferSize = 64 * 1024;
// What opening a container may read: the header and FFmpeg's probe of the
// first packets (probesize and analyzeduration bound the probe itself).
constexpr int64_t kOpenBytes = 64 * 1024 * 1024;
constexpr int64_t kProbeBytes = 5 * 1024 * 1024;
constexpr int64_t kAnalyzeMicroseconds = 5 * 1000 * 1000;
// What one packet may take, far above any frame of a real attachment.
constexpr int64_t kFrameBytes = 32 * 1024 * 1024;
constexpr std::chrono::seconds kTimeBudget(5);

void quietFfmpeg()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Text files would otherwise pass as ANSI art "video".
bool isTextFormat(const char* name)
{
    return std::strcmp(name, "tty") == 0;
}

int64_t heifPosition(void* data)
{
    return static_cast<HeifInput*>(data)->position;
}

int heifRead(void* buffer, size_t size, void* data)
{
    auto* state = static_cast<HeifInput*>(data);
    const int64_t got = state->stream->readAt(state->position, buffer, static_cast<int64_t>(size));
    if (got != static_cast<int64_t>(size))
        return 1;
    state->position += got;
    return 0;
}

int heifSeek(int64_t position, void* data)
{
    auto* state = static_cast<HeifInput*>(data);
    if (position < 0 || position > state->stream->size())
        return 1;
    state->position = position;
    return 0;
}

heif_reader_grow_status heifWaitForSize(int64_t size, void* data)
{
    return size <= static_cast<HeifInput*>(data)->stream->size() ? heif_reader_grow_status_size_reached
                                                                        : heif_reader_grow_status_size_beyond_eof;
}

const heif_reader kHeifReader = {1, heifPosition, heifRead, heifSeek, heifWaitForSize};

} // namespace

FormatInput::FormatInput(ReadStream* stream, const std::atomic<bool>* interrupt)
    : m_stream(holdStream(stream))
    , m_interrupt(interrupt)
{
}

FormatInput::~FormatInput()
{
    if (!m_context)
        return;
    AVIOContext* io = m_context->pb;
    avformat_close_input(&m_context);
    if (io) {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
}

bool FormatInput::open(bool findStreamInfo)
{
    quietFfmpeg();
    if (!m_stream || m_context)
        return false;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    AVIOContext* io = buffer ? avio_alloc_context(buffer, kIoBufferSize, 0, this, readPacket, nullptr, seek) : nullptr;
    m_context = avformat_alloc_context();
    if (!io || !m_context) {
        if (io)
            avio_context_free(&io);
        av_free(buffer);
        avformat_free_context(m_context);
        m_context = nullptr;
        return false;
    }
    m_context->pb = io;
    m_context->flags |= AVFMT_FLAG_CUSTOM_IO;
    m_context->interrupt_callback = AVIOInterruptCB{interrupted, this};
    m_context->probesize = kProbeBytes;
    m_context->max_analyze_duration = kAnalyzeMicroseconds;
    bound(kOpenBytes);
    if (avformat_open_input(&m_context, nullptr, nullptr, nullptr) < 0) {
        // avformat_open_input frees the context but never custom I/O.
        av_freep(&io->buffer);
        avio_context_free(&io);
        return false;
    }
    const bool ok = !m_exhausted && m_context->iformat && !isTextFormat(m_context->iformat->name);
    unbound();
    return ok && (!findStreamInfo || probeStreams());
}

bool FormatInput::probeStreams()
{
    // The probe decodes a frame of each stream: a picture larger than
    // decoders may make is left without a size rather than decoded.
    std::vector<AVDictionary*> options(m_context->nb_streams, nullptr);
    for (AVDictionary*& streamOptions : options)
        av_dict_set_int(&streamOptions, "max_pixels", kMaxPicturePixels, 0);
    bound(kOpenBytes);
    const int found = avformat_find_stream_info(m_context, options.data());
    unbound();
    for (AVDictionary*& streamOptions : options)
        av_dict_free(&streamOptions);
    return found >= 0 && !m_exhausted;
}

int FormatInput::readFrame(AVPacket* packet)
{
    bound(kFrameBytes);
    int read = av_read_frame(m_context, packet);
    unbound();
    // FFmpeg hands out what it gathered before the failed read; a packet cut
    // at the bound is no packet of the file.
    if (read >= 0 && m_exhausted) {
        av_packet_unref(packet);
        read = AVERROR_INVALIDDATA;
    }
    return read;
}

void FormatInput::bound(int64_t bytes)
{
    m_bytesLeft = bytes;
    m_deadline = Clock::now() + kTimeBudget;
}

void FormatInput::unbound()
{
    m_bytesLeft = INT64_MAX;
    m_deadline = Clock::time_point::max();
}

int FormatInput::readPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* self = static_cast<FormatInput*>(opaque);
    if (interrupted(opaque))
        return AVERROR_EXIT;
    // Past the bound the rest of the stream is unreadable for good, or each
    // further packet would read as far again.
    if (self->m_bytesLeft <= 0)
        self->m_exhausted = true;
    if (self->m_exhausted)
        return AVERROR_INVALIDDATA;
    const int64_t got = self->m_stream->readAt(self->m_position, buffer, std::min<int64_t>(size, self->m_bytesLeft));
    if (got < 0)
        return AVERROR(EIO);
    if (got == 0)
        return AVERROR_EOF;
    self->m_position += got;
    self->m_bytesLeft -= got;
    return static_cast<int>(got);
}

int64_t FormatInput::seek(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<FormatInput*>(opaque);
    const int64_t size = self->m_stream->size();
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return size;
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += self->m_position;
        break;
    case SEEK_END:
        offset += size;
        break;
    default:
        return -1;
    }
    if (offset < 0)
        return -1;
    self->m_position = offset;
    return offset;
}

int FormatInput::interrupted(void* opaque)
{
    const auto* self = static_cast<FormatInput*>(opaque);
    return (self->m_interrupt && self->m_interrupt->load()) || Clock::now() > self->m_deadline ? 1 : 0;
}

int64_t readHead(ReadStream* stream, unsigned char* head, int64_t length)
{
    return stream ? stream->readAt(0, head, length) : -1;
}

HeifInput::HeifInput(ReadStream* stream)
    : stream(holdStream(stream))
{
}

HeifInput::~HeifInput()
{
    if (m_context)
        heif_context_free(m_context);
}

bool HeifInput::open()
{
    unsigned char head[64] = {};
    const int64_t length = readHead(stream.get(), head, sizeof(head));
    if (m_context || length < 12 || heif_check_filetype(head, static_cast<int>(length)) != heif_filetype_yes_supported)
        return false;
    m_context = heif_context_alloc();
    heif_context_set_maximum_image_size_limit(m_context, kMaxPictureSide);
    position = 0;
    const heif_error error = heif_context_read_from_reader(m_context, &kHeifReader, this, nullptr);
    return error.code == heif_error_Ok && heif_context_get_number_of_top_level_images(m_context) > 0;
}

} // namespace ravel
