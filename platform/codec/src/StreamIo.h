#pragma once

// FFmpeg and libheif read a ReadStream through these adapters; each adapter
// keeps its own position and its own hold on the stream.

#include "ReadStream.h"

#include <atomic>
#include <memory>

struct AVFormatContext;
struct heif_context;

namespace ravel {

// An FFmpeg demuxer context reading a stream; closes everything it opened.
class FormatInput
{
public:
    // interrupt, when given, aborts blocking reads once it turns true.
    FormatInput(ReadStream* stream, const std::atomic<bool>* interrupt = nullptr);
    ~FormatInput();
    FormatInput(const FormatInput&) = delete;
    FormatInput& operator=(const FormatInput&) = delete;

    // Opens the container and reads its stream information.
    bool open();
    AVFormatContext* context() const { return m_context; }

private:
    static int readPacket(void* opaque, uint8_t* buffer, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);
    static int interrupted(void* opaque);

    StreamPtr m_stream;
    const std::atomic<bool>* m_interrupt;
    int64_t m_position = 0;
    AVFormatContext* m_context = nullptr;
};

// The head of a stream, for sniffing its type.
int64_t readHead(ReadStream* stream, unsigned char* head, int64_t length);

// A libheif context over a HEIF stream; libheif reads through it lazily, so
// it keeps the stream and its position for the context's whole life.
class HeifInput
{
public:
    explicit HeifInput(ReadStream* stream);
    ~HeifInput();
    HeifInput(const HeifInput&) = delete;
    HeifInput& operator=(const HeifInput&) = delete;

    // False when the stream is no HEIF file libheif can read.
    bool open();
    heif_context* context() const { return m_context; }

    StreamPtr stream;
    int64_t position = 0;

private:
    heif_context* m_context = nullptr;
};

} // namespace ravel
