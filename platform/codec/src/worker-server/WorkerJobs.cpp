#include "WorkerJobs.h"

#include "FormatInput.h"
#include "HeifInput.h"
#include "PictureJob.h"
#include "ProberJobs.h"
#include "ReadStream.h"
#include "WorkerChannel.h"

#include <cerrno>
#include <unistd.h>

namespace ravel {

namespace {

using JobFunction = std::string (*)(const std::string& argument);

struct NamedJob
{
    const char* name;
    JobFunction run;
};

// The file at its slot, read as the view the argument gives (ReadStream::workerView), if any.
StreamPtr openGivenFile(const std::string& view)
{
    return StreamPtr(ReadStream::openView(kWorkerFileSlot, view));
}

// The opens the program may make next, run here first: as libheif reads a
// HEIF file (its pictures are converted item by item), and as the player and
// the conversions open any file, the probe's decode of a frame of each stream
// included. Both are run, so that a HEIF file that is a movie too costs the
// program no more than what fitted here.
std::string openFile(const std::string& key)
{
    const StreamPtr stream = openGivenFile(key);
    if (!stream)
        return "refused";
    const bool heif = HeifInput(stream.get()).open();
    const bool movie = FormatInput(stream.get()).open();
    return heif || movie ? "done" : "refused";
}

const NamedJob kJobs[] = {
    {"open", openFile},
    {kPictureJobName, decodePicture},
    {kJpegJobName, convertToJpeg},
    {"probe", probeJob},
    {"frame", frameJob},
    {"packets", packetsJob},
    {"audio", audioJob},
};

} // namespace

std::string runWorkerJob(const std::string& job)
{
    const size_t colon = job.find(':');
    const std::string name = job.substr(0, colon);
    const std::string argument = colon == std::string::npos ? std::string() : job.substr(colon + 1);
    for (const NamedJob& named : kJobs) {
        if (name == named.name)
            return named.run(argument);
    }
    return std::string();
}

int answerWorkerJob(const std::string& answer)
{
    if (answer.empty())
        return 2;
    return sendAnswer(kWorkerAnswerSlot, answer) ? 0 : 4;
}

bool writeWorkerResult(const void* data, size_t size)
{
    const auto* from = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t wrote = write(kWorkerResultSlot, from, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        from += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

} // namespace ravel
