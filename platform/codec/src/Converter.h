#pragma once

// Writes a media stream into a new file on a worker thread: packets copied
// as they are (the lossless kind), re-encoded to the codecs the output
// parameters name, or the pictures played backwards ("framedump").

#include "OutputParam.h"
#include "ReadStream.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace ravel {

// Threads an encoder may use; 0 lets FFmpeg choose.
void setThreadLimit(int limit);
int threadLimit();

class Converter
{
public:
    explicit Converter(bool lossless);
    ~Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Opens the input, the codecs of param and the output file as format.
    bool open(ReadStream* input, const std::string& outputPath, const std::string& format,
              const OutputParam* param);
    void setTrim(int64_t start, int64_t length);
    bool start();
    // Asks the worker to stop and waits for it; the output is left as far as it got.
    void stop();
    // Stops when running and forgets the open task.
    void close();
    bool pause();
    bool resume();

    bool running() const { return m_running; }
    bool paused() const { return m_paused; }
    bool finished() const { return m_finished; }
    bool stopped() const { return m_stopped; }
    // False when writing the output failed.
    bool succeeded() const { return !m_failed; }
    void progress(int64_t* done, int64_t* total) const;

    struct Plan;

private:
    void work();
    void joinWorker();

    const bool m_lossless;
    StreamPtr m_input;
    std::unique_ptr<Plan> m_plan;
    int64_t m_trimStart = 0;
    int64_t m_trimLength = 0;
    std::mutex m_control; // start, stop and close may come from several threads
    std::thread m_worker;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_failed{false};
    std::atomic<int64_t> m_done{0};
    std::atomic<int64_t> m_total{0};
};

} // namespace ravel
