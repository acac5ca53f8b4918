// libFuzzer target over the codec library's calls that a chat attachment
// reaches before or while a user sees it: the prober opened on the bytes
// (container, tags, packets), a song's cover, the first frame as a thumbnail,
// a HEIC file's pictures, a keyed file's header, the audio reader of the
// silence check, and the player opened, stepped and released. The first byte
// of an input picks the path (see Path below).
//
// With PARLOWE_FUZZ_SEEDS=<folder> in the environment the target first writes
// a seed corpus there: each media file of the folder PARLOWE_MEDIA_FIXTURES
// names (tests/common/make-media-fixtures.sh makes them), once for each path.

#include "TemporaryRoot.h"
#include "ravel_codec.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

enum Path : std::uint8_t {
    Probe,      // everything the prober tells, and its packets as the duration check reads them
    Cover,      // the attached picture decoded on its own
    FirstFrame, // a thumbnail of the first picture
    Heic,       // every picture of the file opened by path
    KeyedFile,  // a keyed header in front of the media
    Audio,      // the sound frame by frame
    Play,       // open, step, seek, snapshot, release
};

const std::uint8_t kPaths = Play + 1;

// The size the views ask thumbnails at.
const int kThumbnail = 240;
// Bounds for media that never ends.
const int kMaxPackets = 5000;
const int kMaxFrames = 2000;

// The keyed header, little-endian: 8 bytes of magic, version 1, a marker and the key.
const char kKeyHeader[] = "ENCPFILE\x01\0\0\0\xa2\x3b\x83\x6e\x9b\xc8\x38\x92";
const int kKeyHeaderSize = 24;
const int kKeyOffset = 20;
const std::uint32_t kSeedKey = 0x5A6B7C8D;

std::string g_file; // a private file the inputs opened by path are written to

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// A media file as the media layer writes it with a key: the header, then the
// bytes turned by the codec's keyed stream.
std::string keyed(const std::string& bytes)
{
    devcodec_stream_t* file = devcodec_stream_create_file(g_file.c_str(), 0);
    devcodec_stream_write(file, kKeyHeader, kKeyOffset);
    const unsigned char key[] = {0x8D, 0x7C, 0x6B, 0x5A};
    devcodec_stream_write(file, key, sizeof key);
    devcodec_stream_t* body = devcodec_stream_open_sub(file, kKeyHeaderSize);
    devcodec_stream_set_scramble_key(body, kSeedKey);
    devcodec_stream_write(body, bytes.data(), std::int64_t(bytes.size()));
    devcodec_stream_release(body);
    devcodec_stream_release(file);
    return readFile(g_file);
}

void writeSeeds(const std::string& folder, const char* media)
{
    DIR* listing = media ? opendir(media) : nullptr;
    if (!listing)
        return;
    while (const dirent* entry = readdir(listing)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string bytes = readFile(std::string(media) + "/" + entry->d_name);
        for (std::uint8_t path = 0; path < kPaths; ++path) {
            writeFile(folder + "/" + std::to_string(path) + "-" + entry->d_name,
                      std::string(1, char(path)) + (path == KeyedFile ? keyed(bytes) : bytes));
        }
    }
    closedir(listing);
}

devcodec_stream_t* memoryStream(const std::string& bytes)
{
    return devcodec_stream_open_memory(bytes.data(), std::int64_t(bytes.size()), 0);
}

devcodec_prober_t* openProber(devcodec_stream_t* stream)
{
    devcodec_prober_t* prober = devcodec_prober_create(-1);
    if (!devcodec_prober_open_stream(prober, stream)) {
        devcodec_prober_release(prober);
        return nullptr;
    }
    return prober;
}

void releaseProber(devcodec_prober_t* prober)
{
    devcodec_prober_close(prober);
    devcodec_prober_release(prober);
}

void thumbnail(devcodec_prober_t* prober)
{
    devcodec_prober_free_frame(devcodec_prober_decode_frame(prober, 0, 1, kThumbnail, kThumbnail, 0));
}

void probe(devcodec_stream_t* stream)
{
    devcodec_prober_t* prober = openProber(stream);
    if (!prober)
        return;
    devcodec_prober_format_name(prober);
    devcodec_prober_has_audio(prober);
    devcodec_prober_has_picture(prober);
    devcodec_prober_video_codec(prober);
    devcodec_prober_audio_codec(prober);
    for (const char* key : {"title", "creation_time", "thumbnail_index", "cover_image"}) {
        if (const devcodec_metadata_t* entry = devcodec_prober_metadata(prober, key))
            devcodec_metadata_length(entry);
    }
    int rotation = 0;
    int mirror = 0;
    devcodec_prober_get_orientation(prober, &rotation, &mirror);
    devcodec_prober_width(prober);
    devcodec_prober_duration(prober);
    devcodec_prober_can_seek(prober);
    std::int64_t presentation = 0;
    std::int64_t decoding = 0;
    std::int64_t duration = 0;
    for (int packets = 0; packets < kMaxPackets
         && devcodec_prober_read_packet(prober, &presentation, &decoding, &duration);
         ++packets) {
    }
    releaseProber(prober);
}

// As the thumbnails of songs: the cover decoded on its own, turned by the song's orientation.
void cover(devcodec_stream_t* stream)
{
    devcodec_prober_t* prober = openProber(stream);
    if (!prober)
        return;
    if (const devcodec_metadata_t* entry = devcodec_prober_metadata(prober, "cover_image")) {
        devcodec_stream_t* bytes =
            devcodec_stream_open_memory(devcodec_metadata_bytes(entry), devcodec_metadata_length(entry), 1);
        if (devcodec_prober_t* picture = openProber(bytes)) {
            devcodec_prober_set_orientation(picture, 90, 1);
            thumbnail(picture);
            releaseProber(picture);
        }
        devcodec_stream_release(bytes);
    }
    releaseProber(prober);
}

void firstFrame(devcodec_stream_t* stream)
{
    devcodec_prober_t* prober = openProber(stream);
    if (!prober)
        return;
    if (devcodec_prober_has_picture(prober)) {
        thumbnail(prober);
        devcodec_prober_free_frame(
            devcodec_prober_current_picture(prober, kThumbnail / 2, kThumbnail / 2, DEVCODEC_PICTURE_BMP32));
    }
    releaseProber(prober);
}

void heic(const std::string& bytes)
{
    writeFile(g_file, bytes);
    devcodec_prober_t* prober = devcodec_prober_create(-1);
    if (devcodec_prober_open_file(prober, g_file.c_str())) {
        devcodec_prober_metadata(prober, "thumbnail_index");
        for (int index = 0; index < 4 && devcodec_prober_select_image(prober, index); ++index)
            thumbnail(prober);
        devcodec_prober_close(prober);
    }
    devcodec_prober_release(prober);
}

// As the media layer opens a keyed file: a header names the key of the body
// after it; without one the whole file is read through the caller's key.
void keyedFile(const std::string& bytes)
{
    writeFile(g_file, bytes);
    devcodec_stream_t* file = devcodec_stream_open_file(g_file.c_str(), 0);
    if (!file)
        return;
    char head[kKeyHeaderSize] = {};
    const std::int64_t got = devcodec_stream_read(file, head, kKeyHeaderSize);
    devcodec_stream_t* body = file;
    std::uint32_t key = kSeedKey;
    if (got == kKeyHeaderSize && std::memcmp(head, kKeyHeader, kKeyOffset) == 0) {
        const auto* stored = reinterpret_cast<const unsigned char*>(head + kKeyOffset);
        key = std::uint32_t(stored[0]) | std::uint32_t(stored[1]) << 8 | std::uint32_t(stored[2]) << 16
            | std::uint32_t(stored[3]) << 24;
        body = devcodec_stream_open_sub(file, kKeyHeaderSize);
        devcodec_stream_release(file);
    }
    devcodec_stream_seek(body, 0);
    devcodec_stream_set_scramble_key(body, key);
    firstFrame(body);
    devcodec_stream_release(body);
}

void audio(devcodec_stream_t* stream)
{
    devcodec_audio_reader_t* reader = devcodec_audio_reader_create(2);
    if (devcodec_audio_reader_open_stream(reader, stream, 0, 0, 0, 0)) {
        devcodec_audio_reader_duration(reader);
        for (int pass = 0; pass < 2; ++pass) {
            for (int frames = 0; frames < kMaxFrames; ++frames) {
                devcodec_audio_frame_t* frame = devcodec_audio_reader_read(reader);
                if (!frame)
                    break;
                devcodec_audio_frame_is_silent(frame, 0.01);
                devcodec_audio_frame_release(frame);
            }
            devcodec_audio_reader_rewind(reader);
        }
    }
    devcodec_audio_reader_release(reader);
}

void countFrame(void* context, void* frame)
{
    if (devcodec_frame_width(frame) > 0 && devcodec_frame_data(frame, 0))
        ++*static_cast<int*>(context);
}

void play(devcodec_stream_t* stream)
{
    int frames = 0;
    devcodec_player_t* player = devcodec_player_create(-1);
    devcodec_player_set_preview_callback(player, countFrame, &frames);
    if (devcodec_player_open_stream(player, stream, kThumbnail, kThumbnail, 0, 0)) {
        devcodec_player_set_param(player, 50000);
        devcodec_player_frame_step(player, 1);
        devcodec_player_frame_step(player, 1);
        devcodec_player_frame_step(player, -1);
        devcodec_player_seek(player, devcodec_player_duration(player) / 2);
        int length = 0;
        devcodec_player_free_snapshot(devcodec_player_snapshot(player, 0, 0, 0, &length));
        devcodec_player_free_pcm_block(devcodec_player_pcm_block(player, 1));
        devcodec_player_play(player);
    }
    devcodec_player_release(player);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // No sound device: the player plays on its clock alone.
    setenv("PARLOWE_AUDIO", "null", 1);
    std::string folder = ravel::TemporaryRoot::path() + "/fuzz-codec-XXXXXX";
    if (!mkdtemp(&folder[0]))
        std::abort();
    g_file = folder + "/attachment";
    if (const char* seeds = std::getenv("PARLOWE_FUZZ_SEEDS"))
        writeSeeds(seeds, std::getenv("PARLOWE_MEDIA_FIXTURES"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const Path path = Path(data[0] % kPaths);
    if (path == Heic) {
        heic(bytes);
        return 0;
    }
    if (path == KeyedFile) {
        keyedFile(bytes);
        return 0;
    }
    devcodec_stream_t* stream = memoryStream(bytes);
    switch (path) {
    case Probe: probe(stream); break;
    case Cover: cover(stream); break;
    case FirstFrame: firstFrame(stream); break;
    case Audio: audio(stream); break;
    default: play(stream); break;
    }
    devcodec_stream_release(stream);
    return 0;
}
