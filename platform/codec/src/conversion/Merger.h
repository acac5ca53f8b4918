#pragma once

// Joins several media inputs, one after the other, into one new file on a
// worker thread: packets copied as they are when every input matches the
// first (the lossless kind), or decoded and re-encoded to the codecs the
// output parameters name. Inputs may be added while the worker writes; the
// file is completed once finish() says no more come.

#include "Encoding.h"
#include "ReadStream.h"
#include "ConversionThread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace ravel {

class Merger : public ConversionThread
{
public:
    explicit Merger(bool lossless);
    ~Merger();
    Merger(const Merger&) = delete;
    Merger& operator=(const Merger&) = delete;

    // Checks the container and keeps the output's settings; the file itself
    // is written from the first input on. Refused once an input was added.
    int openOutput(const std::string& path, const std::string& format, const OutputParam* param);
    bool start();
    // Appends the window [start, start + length) of input (length 0: to the
    // end) with the effects of param (null: the output's); 0 when it cannot
    // be read or does not fit the output, kRefused for effects a copying
    // merge cannot give. item picks the item-th picture stream (-1: the best).
    int add(ReadStream* input, int64_t start, int64_t length, const OutputParam* param, int item = -1);
    // No more inputs: the output is completed after the last one.
    void finish();
    // Stops the worker and waits for it; an unfinished output is removed.
    void stop();

    struct Input;

private:
    struct ParamsFree
    {
        void operator()(AVCodecParameters* parameters) const { avcodec_parameters_free(&parameters); }
    };
    using ParamsPtr = std::unique_ptr<AVCodecParameters, ParamsFree>;

    // A fresh output context for the path and container, without tracks.
    bool makeOutput();
    void closeOutput();
    bool pickStreams(Input& input, int item) const;
    bool matchesFirst(const Input& input) const;
    bool openTracks(const Input& first);
    void work();
    bool writeHeader();
    bool writeInput(Input& input);
    void noteDone(int64_t done);

    const bool m_lossless;
    std::string m_path;
    std::string m_format;
    OutputParam m_param; // the output's settings and chapters, and the effects of inputs without their own
    AVFormatContext* m_output = nullptr;
    std::unique_ptr<OutputTrack> m_video; // the output's tracks, made for the first input
    std::unique_ptr<OutputTrack> m_audio;
    ParamsPtr m_firstVideo;
    ParamsPtr m_firstAudio;
    int m_firstRotation = 0; // the display turn a copy keeps for every input
    bool m_tracksOpen = false;
    bool m_fileOpened = false; // decides whether a stop or failure removes the file
    bool m_headerWritten = false; // decides whether the trailer is written
    int64_t m_offset = 0;
    std::unique_ptr<Input> m_written; // its effects stay in use until the next input takes over

    std::mutex m_control; // the caller's calls against each other and the queue
    std::condition_variable m_wake;
    std::mutex m_joining;
    std::deque<std::unique_ptr<Input>> m_queue;
    bool m_finishRequested = false;
    std::thread m_worker;
};

} // namespace ravel
