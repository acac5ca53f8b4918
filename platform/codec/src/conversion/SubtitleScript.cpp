/*
 * Writes the item-th subtitle stream of an input as an ASS script in a temporary file. The
 * decoder's subtitle header opens the script. Each decoded event then becomes a Dialogue line with
 * its start and end times taken from the packet. The script goes to a new file made by mkstemps,
 * whose path is kept and removed by the destructor. write works once per object, since a second
 * call finds the path already set.
 */
#include "SubtitleScript.h"

#include "CodecObjects.h"
#include "FormatInput.h"
#include "TemporaryRoot.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace ravel {

namespace {

// A script larger than this is no subtitle track anyone wrote.
constexpr size_t kMaximumScript = 16 * 1024 * 1024;

// An ASS time: h:mm:ss.cc.
std::string assTime(int64_t microseconds)
{
    // Negative times become 0 and sub-centisecond parts are cut off: 3725120000 µs is 372512 cs,
    // written 1:02:05.12.
    const int64_t centiseconds = std::max<int64_t>(0, microseconds) / 10000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%02lld", static_cast<long long>(centiseconds / 360000),
                  static_cast<long long>(centiseconds / 6000 % 60), static_cast<long long>(centiseconds / 100 % 60),
                  static_cast<long long>(centiseconds % 100));
    return text;
}

// The decoder's event ("ReadOrder,Layer,Style,...,Text") as a Dialogue line between two times.
std::string dialogue(const char* event, int64_t start, int64_t end)
{
    // "3,0,Default,,0,0,0,,Hi" keeps layer "0" and the rest from ",Default" on: "Dialogue:
    // 0,<start>,<end>,Default,,0,0,0,,Hi". An event with fewer than two commas adds nothing.
    const std::string text(event);
    const size_t order = text.find(',');
    const size_t layer = order == std::string::npos ? order : text.find(',', order + 1);
    if (layer == std::string::npos)
        return std::string();
    return "Dialogue: " + text.substr(order + 1, layer - order - 1) + "," + assTime(start) + "," + assTime(end)
        + text.substr(layer) + "\n";
}

} // namespace

SubtitleScript::~SubtitleScript()
{
    if (!m_path.empty())
        unlink(m_path.c_str());
}

bool SubtitleScript::write(ReadStream* input, int item)
{
    FormatInput format(input);
    if (!m_path.empty() || !format.open())
        return false;
    AVFormatContext* context = format.context();
    int index = -1;
    // seen counts subtitle streams only, so item 0 is the first of them; a negative item never
    // matches.
    for (unsigned i = 0, seen = 0; i < context->nb_streams && index < 0; ++i) {
        if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE && seen++ == unsigned(item))
            index = static_cast<int>(i);
    }
    const AVCodecDescriptor* kind = index >= 0 ? avcodec_descriptor_get(context->streams[index]->codecpar->codec_id)
                                               : nullptr;
    // Picture-based subtitles have no text property and are refused here.
    CodecPtr decoder = kind && (kind->props & AV_CODEC_PROP_TEXT_SUB) ? openDecoder(context->streams[index]) : nullptr;
    if (!decoder || !decoder->subtitle_header)
        return false;
    std::string script(reinterpret_cast<const char*>(decoder->subtitle_header),
                       static_cast<size_t>(decoder->subtitle_header_size));
    const AVRational base = context->streams[index]->time_base;
    PacketPtr packet(av_packet_alloc());
    // The size is checked before each read, so the last packet's lines may take the script past
    // the bound.
    while (script.size() < kMaximumScript && av_read_frame(context, packet.get()) >= 0) {
        AVSubtitle subtitle{};
        int got = 0;
        if (packet->stream_index == index && packet->pts != AV_NOPTS_VALUE
            && avcodec_decode_subtitle2(decoder.get(), &subtitle, &got, packet.get()) >= 0 && got) {
            const int64_t at = av_rescale_q(packet->pts, base, AV_TIME_BASE_Q);
            // end_display_time is milliseconds after the packet's time; when it is 0, the packet's
            // duration is used.
            const int64_t until = subtitle.end_display_time > 0
                ? at + int64_t(subtitle.end_display_time) * 1000
                : at + av_rescale_q(packet->duration, base, AV_TIME_BASE_Q);
            for (unsigned r = 0; r < subtitle.num_rects; ++r) {
                if (subtitle.rects[r]->ass)
                    script += dialogue(subtitle.rects[r]->ass, at + int64_t(subtitle.start_display_time) * 1000, until);
            }
            avsubtitle_free(&subtitle);
        }
        av_packet_unref(packet.get());
    }
    std::string name = TemporaryRoot::path() + "/ravel-subtitles-XXXXXX.ass";
    // mkstemps makes the file new, 0600, and never through a link.
    const int file = mkstemps(name.data(), 4);
    if (file < 0)
        return false;
    // The path is kept before writing so the destructor removes the file even when the write
    // fails.
    m_path = name;
    const bool written = ::write(file, script.data(), script.size()) == static_cast<ssize_t>(script.size());
    return close(file) == 0 && written;
}

} // namespace ravel
