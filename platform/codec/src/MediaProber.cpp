/*
 * Decides whether a path is a media file this platform reads, recording its container name and
 * whether it has sound or a picture. open clears the previous result, then tries libheif (a sniff
 * of the first bytes, then a full read) before FFmpeg's probing; either success sets m_open.
 * FFmpeg logging is silenced once per process before the first probe.
 */
#include "MediaProber.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}
#include <libheif/heif.h>

#include <cstring>
#include <fstream>
#include <mutex>

namespace ravel {

namespace {

// Text files would otherwise pass as ANSI art "video".
bool isTextFormat(const char* name)
{
    return std::strcmp(name, "tty") == 0;
}

void quietFfmpeg()
{
    // call_once sets the log level a single time, even when several first opens run at once.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

} // namespace

bool MediaProber::open(const std::string& path)
{
    // Clears first, so a failed open leaves nothing from the previous file.
    close();
    m_open = openHeif(path) || openWithFfmpeg(path);
    return m_open;
}

void MediaProber::close()
{
    m_open = false;
    m_formatName.clear();
    m_hasAudio = false;
    m_hasPicture = false;
}

bool MediaProber::openHeif(const std::string& path)
{
    unsigned char head[64] = {};
    std::ifstream file(path, std::ios::binary);
    file.read(reinterpret_cast<char*>(head), sizeof(head));
    const auto length = static_cast<int>(file.gcount());
    // Fewer than 12 bytes read is refused before libheif is asked.
    if (length < 12 || heif_check_filetype(head, length) != heif_filetype_yes_supported)
        return false;
    heif_context* context = heif_context_alloc();
    const heif_error error = heif_context_read_from_file(context, path.c_str(), nullptr);
    // The file must also hold at least one top-level image.
    const bool ok = error.code == heif_error_Ok && heif_context_get_number_of_top_level_images(context) > 0;
    // The context is freed before the result is used, so no libheif handle is kept.
    heif_context_free(context);
    if (!ok)
        return false;
    m_formatName = "HEIC";
    m_hasPicture = true;
    return true;
}

bool MediaProber::openWithFfmpeg(const std::string& path)
{
    quietFfmpeg();
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0)
        return false;
    bool ok = avformat_find_stream_info(context, nullptr) >= 0 && context->iformat
        && !isTextFormat(context->iformat->name);
    if (ok) {
        m_formatName = context->iformat->name;
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            const AVStream* stream = context->streams[i];
            // Attached pictures such as cover art do not count as a picture.
            if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                m_hasAudio = true;
            else if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO
                     && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
                m_hasPicture = true;
        }
        // A container with neither sound nor picture is refused.
        ok = m_hasAudio || m_hasPicture;
    }
    avformat_close_input(&context);
    // Clears the name and the flags the loop may have set.
    if (!ok)
        close();
    return ok;
}

} // namespace ravel
