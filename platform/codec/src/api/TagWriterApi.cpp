// Writes tags into a finished media file: the file is copied packet by
// packet with the new metadata into a sibling file that then replaces it.

#include "ravel_codec.h"

#include "ReadStream.h"
#include "FormatInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Per-handle state: the path that was opened, whether the open succeeded, and the tags and picture
// gathered since the last begin. commit reads all of it, and rewrite changes none of it.
struct devcodec_tag_writer
{
    std::string path;
    bool open = false;
    // Keyed by the tag name from kSlotKeys; a slot set twice keeps only its last text.
    std::map<std::string, std::string> texts;
    // When empty, the file's own attached picture is copied as it is; when not empty, it replaces
    // that picture.
    std::vector<unsigned char> picture;
};

namespace {

// The tag names of the slots, in the order the slots are numbered.
const char* const kSlotKeys[] = {"title", "artist", "album", "album_artist", "genre", "composer", "date",
                                 "comment", "lyrics", "", "track", "disc", "copyright", "grouping"};
// The table has fourteen entries, so slots 0 to 13 are accepted, apart from the picture slot.
constexpr int kSlotCount = sizeof(kSlotKeys) / sizeof(kSlotKeys[0]);
// The slot with the empty key. set_text refuses it, because the picture arrives through
// set_picture.
constexpr int kPictureSlot = 9;

// Encodes each code point as UTF-8 in one to four bytes and drops values from 0x110000 up. For
// example, 0xE9 becomes 0xC3 0xA9.
std::string utf8FromUcs4(const uint32_t* text, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        const uint32_t c = text[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x110000) {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Muxers need the picture's size: decode it once.
bool pictureSize(AVCodecID codecId, const std::vector<unsigned char>& bytes, int* width, int* height)
{
    // Sends the whole picture as one packet, then a null packet to drain, so the single receive
    // call gets the frame. On failure the outputs stay untouched. All three objects are freed on
    // every path.
    const AVCodec* codec = avcodec_find_decoder(codecId);
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool ok = context && avcodec_open2(context, codec, nullptr) >= 0
        && av_new_packet(packet, static_cast<int>(bytes.size())) >= 0;
    if (ok) {
        std::copy(bytes.begin(), bytes.end(), packet->data);
        ok = avcodec_send_packet(context, packet) >= 0 && avcodec_send_packet(context, nullptr) >= 0
            && avcodec_receive_frame(context, frame) >= 0;
    }
    if (ok) {
        *width = frame->width;
        *height = frame->height;
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return ok;
}

// The file read as every input is, through the library's bounded demuxer:
// with no protocol, so a playlist or concat list opens none of its entries.
std::unique_ptr<ravel::FormatInput> openInput(const std::string& path, bool findStreamInfo)
{
    const ravel::StreamPtr file(ravel::ReadStream::openFile(path));
    auto input = std::make_unique<ravel::FormatInput>(file.get());
    // rewrite asks open to find stream info; the check in devcodec_tag_writer_open does not.
    return file && input->open(findStreamInfo) ? std::move(input) : nullptr;
}

// Copies the file into path + ".tagging" without re-encoding. Streams are copied by their codec
// parameters, any new picture goes first as a stream of its own, packets move across with rescaled
// times, and the metadata is the input's with the new texts laid over it. The copy replaces the
// original only after the whole write succeeds; on any failure the copy is removed and the
// original stays as it was.
bool rewrite(const devcodec_tag_writer& writer)
{
    const std::unique_ptr<ravel::FormatInput> reader = openInput(writer.path, true);
    if (!reader)
        return false;
    AVFormatContext* input = reader->context();
    const std::string temporary = writer.path + ".tagging";
    AVFormatContext* output = nullptr;
    // The format is guessed from the original path, so the copy keeps the original's container
    // even though it is written under another name.
    bool ok = avformat_alloc_output_context2(&output, nullptr, nullptr, writer.path.c_str()) >= 0;
    // Maps each input stream index to an output stream index. -1 marks a dropped stream, and the
    // copy loop skips its packets.
    std::vector<int> mapping(input->nb_streams, -1);
    for (unsigned i = 0; ok && i < input->nb_streams; ++i) {
        const AVStream* source = input->streams[i];
        // The old cover is dropped only when a new one is given; otherwise it is copied like any
        // other stream.
        if (source->disposition & AV_DISPOSITION_ATTACHED_PIC && !writer.picture.empty())
            continue; // replaced by the new picture
        AVStream* stream = avformat_new_stream(output, nullptr);
        ok = stream && avcodec_parameters_copy(stream->codecpar, source->codecpar) >= 0;
        if (ok) {
            // The codec tag is cleared so the muxer chooses its own tag for the codec.
            stream->codecpar->codec_tag = 0;
            stream->time_base = source->time_base;
            stream->disposition = source->disposition;
            mapping[i] = stream->index;
        }
    }
    AVStream* cover = nullptr;
    if (ok && !writer.picture.empty()) {
        cover = avformat_new_stream(output, nullptr);
        ok = cover != nullptr;
        if (ok) {
            cover->disposition = AV_DISPOSITION_ATTACHED_PIC;
            cover->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
            // A first byte of 0x89 is taken as PNG; anything else is taken as JPEG.
            cover->codecpar->codec_id = writer.picture.size() > 3 && writer.picture[0] == 0x89 ? AV_CODEC_ID_PNG
                                                                                                 : AV_CODEC_ID_MJPEG;
            ok = pictureSize(cover->codecpar->codec_id, writer.picture, &cover->codecpar->width,
                             &cover->codecpar->height);
        }
    }
    if (ok) {
        // The input's tags go in first, then each new text adds or overwrites its key, so tags not
        // set this time survive.
        av_dict_copy(&output->metadata, input->metadata, 0);
        for (const auto& entry : writer.texts)
            av_dict_set(&output->metadata, entry.first.c_str(), entry.second.c_str(), 0);
        // The temporary file is created here, which is why the end removes it whenever ok is
        // false.
        ok = avio_open(&output->pb, temporary.c_str(), AVIO_FLAG_WRITE) >= 0
            && avformat_write_header(output, nullptr) >= 0;
    }
    AVPacket* packet = av_packet_alloc();
    // The cover goes out as a single key packet, ahead of every copied packet.
    if (ok && cover) {
        av_new_packet(packet, static_cast<int>(writer.picture.size()));
        std::copy(writer.picture.begin(), writer.picture.end(), packet->data);
        packet->stream_index = cover->index;
        packet->flags |= AV_PKT_FLAG_KEY;
        ok = av_write_frame(output, packet) >= 0;
        av_packet_unref(packet);
    }
    // Any negative result from readFrame ends the copy.
    while (ok && reader->readFrame(packet) >= 0) {
        const int target = mapping[static_cast<size_t>(packet->stream_index)];
        if (target >= 0) {
            // Times are rescaled to the output stream's time base, which writing the header may
            // have changed.
            av_packet_rescale_ts(packet, input->streams[packet->stream_index]->time_base,
                                 output->streams[target]->time_base);
            packet->stream_index = target;
            // The input's byte position no longer holds in the output.
            packet->pos = -1;
            ok = av_interleaved_write_frame(output, packet) >= 0;
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    ok = ok && av_write_trailer(output) >= 0;
    // Frees output and its file on every path; pb is still null when avio_open never ran.
    if (output) {
        if (output->pb)
            avio_closep(&output->pb);
        avformat_free_context(output);
    }
    if (ok)
        ok = std::rename(temporary.c_str(), writer.path.c_str()) == 0;
    if (!ok)
        std::remove(temporary.c_str());
    return ok;
}

} // namespace

extern "C" {

devcodec_tag_writer_t* devcodec_tag_writer_create(void)
{
    return new devcodec_tag_writer;
}

void devcodec_tag_writer_release(devcodec_tag_writer_t* writer)
{
    delete writer;
}

// Converts the path to UTF-8 and checks that it opens as media. The input is dropped at once, and
// commit opens the file again. This call returns 0 on success and -1 on failure, while the other
// calls return 1 and 0.
int devcodec_tag_writer_open(devcodec_tag_writer_t* writer, const uint32_t* path, int length)
{
    if (!writer || !path || length <= 0)
        return -1;
    writer->path = utf8FromUcs4(path, length);
    if (!openInput(writer->path, false))
        return -1;
    writer->open = true;
    return 0;
}

int devcodec_tag_writer_begin(devcodec_tag_writer_t* writer)
{
    // Returns 0 for a handle that is not open. Otherwise it clears everything gathered earlier, so
    // each round writes only what was set in it.
    if (!writer || !writer->open)
        return 0;
    writer->texts.clear();
    writer->picture.clear();
    return 1;
}

int devcodec_tag_writer_set_text(devcodec_tag_writer_t* writer, int slot, const uint32_t* text, int length)
{
    // A length of 0 is accepted and stores an empty text for the slot.
    if (!writer || !writer->open || slot < 0 || slot >= kSlotCount || slot == kPictureSlot || !text || length < 0)
        return 0;
    writer->texts[kSlotKeys[slot]] = utf8FromUcs4(text, length);
    return 1;
}

int devcodec_tag_writer_set_picture(devcodec_tag_writer_t* writer, const unsigned char* bytes, uint32_t length)
{
    if (!writer || !writer->open || !bytes || !length)
        return 0;
    writer->picture.assign(bytes, bytes + length);
    return 1;
}

// Texts and picture stay after a commit, so committing again rewrites the file with the same tags
// until begin clears them.
int devcodec_tag_writer_commit(devcodec_tag_writer_t* writer)
{
    if (!writer || !writer->open)
        return 0;
    // Nothing to write leaves the file as it is.
    return writer->texts.empty() && writer->picture.empty() ? 1 : rewrite(*writer) ? 1 : 0;
}

void devcodec_tag_writer_close(devcodec_tag_writer_t* writer)
{
    // Only marks the handle as closed; path and tags stay until begin or release.
    if (writer)
        writer->open = false;
}

} // extern "C"
