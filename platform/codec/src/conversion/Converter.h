#pragma once

// Writes a media stream into a new file on a worker thread: packets copied
// as they are (the lossless kind), re-encoded to the codecs the output
// parameters name, or the pictures played backwards ("framedump").

#include "OutputParam.h"
#include "ReadStream.h"
#include "ConversionThread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace ravel {

class Converter : public ConversionThread
{
public:
    explicit Converter(bool lossless);
    ~Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Opens the input, the codecs of param and the output as format, into
    // the file at outputPath or, when given, into outputStream: 1, 0 when
    // something cannot be read or made, or kRefused.
    int open(ReadStream* input, const std::string& outputPath, ReadStream* outputStream, const std::string& format,
             const OutputParam* param);
    // The picture stream the conversion takes: the item-th of the input's (-1: the best).
    void setItem(int item) { m_item = item; }
    void setTrim(int64_t start, int64_t length);
    bool start();
    // Asks the worker to stop and waits for it; the output is left as far as it got.
    void stop();
    // Stops when running and forgets the open task.
    void close();

    struct Plan;

private:
    void work();
    void joinWorker();

    const bool m_lossless;
    int m_item = -1;
    std::unique_ptr<Plan> m_plan;
    int64_t m_trimStart = 0;
    int64_t m_trimLength = 0;
    std::mutex m_control; // start, stop and close may come from several threads
    std::thread m_worker;
};

} // namespace ravel
