/*
 * Picks where a player's samples go from PARLOWE_AUDIO and the sample rate: a sink that drops
 * them, a file appended with raw samples, or a PulseAudio simple connection for mono 16-bit
 * little-endian playback. Any failure to open a file or a server connection falls back to the null
 * sink, so open never returns null. Each sink owns its handle and releases it in its destructor.
 */
#include "AudioSink.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ravel {

namespace {

// A short server buffer keeps the sound close to the wall clock.
constexpr uint32_t kBufferMilliseconds = 100;

class PulseSink : public AudioSink
{
public:
    explicit PulseSink(pa_simple* connection)
        : m_connection(connection)
    {
    }
    ~PulseSink() override { pa_simple_free(m_connection); }

    bool write(const int16_t* samples, size_t count) override
    {
        int error = 0;
        // count is in samples, so the byte length is twice it.
        return pa_simple_write(m_connection, samples, count * sizeof(int16_t), &error) >= 0;
    }

    void flush() override
    {
        int error = 0;
        pa_simple_flush(m_connection, &error);
    }

private:
    pa_simple* m_connection;
};

// Raw samples into a file, for checking what a player would have played.
class FileSink : public AudioSink
{
public:
    explicit FileSink(std::FILE* file)
        : m_file(file)
    {
    }
    ~FileSink() override { std::fclose(m_file); }

    bool write(const int16_t* samples, size_t count) override
    {
        // The file is flushed after every write, so it holds everything played so far even if the
        // program stops.
        return std::fwrite(samples, sizeof(int16_t), count, m_file) == count && std::fflush(m_file) == 0;
    }

    void flush() override {}

private:
    std::FILE* m_file;
};

// Takes every sample and plays none.
class NullSink : public AudioSink
{
public:
    bool write(const int16_t* /*samples*/, size_t /*count*/) override { return true; }
    void flush() override {}
};

constexpr char kFilePrefix[] = "file:";

} // namespace

std::unique_ptr<AudioSink> AudioSink::open(int sampleRate)
{
    const char* choice = std::getenv("PARLOWE_AUDIO");
    // A non-positive rate cannot form a sample spec, so it also gets the null sink.
    if ((choice && std::strcmp(choice, "null") == 0) || sampleRate <= 0)
        return std::make_unique<NullSink>();
    if (choice && std::strncmp(choice, kFilePrefix, sizeof(kFilePrefix) - 1) == 0) {
        // The offset of sizeof minus one skips the prefix without its terminator. Mode "abe"
        // appends in binary, and the glibc e flag opens the file close-on-exec.
        std::FILE* file = std::fopen(choice + sizeof(kFilePrefix) - 1, "abe");
        if (!file)
            return std::make_unique<NullSink>();
        return std::make_unique<FileSink>(file);
    }
    pa_sample_spec sampleFormat{};
    sampleFormat.format = PA_SAMPLE_S16LE;
    sampleFormat.rate = static_cast<uint32_t>(sampleRate);
    sampleFormat.channels = 1;
    // Only the target length is set, to 100 ms of mono 16-bit audio. At 48000 Hz that is 48000 * 2
    // * 100 / 1000 = 9600 bytes.
    const uint32_t bytes = static_cast<uint32_t>(sampleRate) * 2 * kBufferMilliseconds / 1000;
    pa_buffer_attr buffer{};
    // A value of all ones asks the server for its default, for each attribute except tlength.
    buffer.maxlength = static_cast<uint32_t>(-1);
    buffer.tlength = bytes;
    buffer.prebuf = static_cast<uint32_t>(-1);
    buffer.minreq = static_cast<uint32_t>(-1);
    buffer.fragsize = static_cast<uint32_t>(-1);
    int error = 0;
    pa_simple* connection =
        pa_simple_new(nullptr, "Parlowe", PA_STREAM_PLAYBACK, nullptr, "Media", &sampleFormat, nullptr, &buffer, &error);
    if (!connection)
        return std::make_unique<NullSink>();
    return std::make_unique<PulseSink>(connection);
}

} // namespace ravel
