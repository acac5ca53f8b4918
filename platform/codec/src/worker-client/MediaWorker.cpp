#include "MediaWorker.h"

#include "WorkerJobNames.h"
#include "ReadStream.h"
#include "ServerProcess.h"
#include "ServerTries.h"
#include "WorkerChannel.h"
#include "WorkerTurn.h"
#include "ravel_codec.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <poll.h>
#include <unistd.h>

namespace ravel {

namespace {

constexpr const char* kWorkerName = "parlowe-media-worker";
constexpr size_t kMaxAnswerBytes = 4096;

// The helper lies beside this library, in the build tree and installed alike.
std::string workerPath()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&workerPath), &info) || !info.dli_fname)
        return std::string();
    const std::string library(info.dli_fname);
    const size_t slash = library.rfind('/');
    return (slash == std::string::npos ? std::string(".") : library.substr(0, slash)) + "/" + kWorkerName;
}

// The serving worker, started on first use and again when it went; it ends
// when this program closes its end. Picture jobs have a server of their own,
// so that the other jobs' address space holds none of Qt's.
class WorkerServer
{
public:
    explicit WorkerServer(const char* mode)
        : m_mode(mode)
    {
    }

    bool send(const WorkerRequest& request)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_channel >= 0 && sendRequest(m_channel, request))
            return true;
        return start() && sendRequest(m_channel, request);
    }

private:
    bool start()
    {
        if (m_channel >= 0)
            close(m_channel);
        m_channel = m_process.start(workerPath(), kWorkerName, m_mode);
        return m_channel >= 0;
    }

    const char* const m_mode;
    std::mutex m_mutex;
    int m_channel = -1;
    ServerProcess m_process;
};

// Servers live as long as the program.
WorkerServer& server(const std::string& job)
{
    static WorkerServer* const files = new WorkerServer(kServeFiles);
    static WorkerServer* const pictures = new WorkerServer(kServePictures);
    return isPictureJob(job) ? *pictures : *files;
}

// Reads the answer until the worker closes its end or the deadline passes;
// false at the deadline.
bool readAnswer(int from, std::chrono::steady_clock::time_point deadline, std::string* answer)
{
    std::string part;
    for (;;) {
        part.clear();
        const ReadOutcome outcome = readBefore(from, deadline, &part);
        if (outcome != ReadOutcome::Read)
            return outcome == ReadOutcome::Ended;
        if (answer->size() < kMaxAnswerBytes)
            answer->append(part);
    }
}

thread_local bool t_refusedForTime = false;

} // namespace

MediaWorker::Outcome MediaWorker::outcomeOfEnd(const std::string& end)
{
    return end.find(" late") != std::string::npos ? Outcome::Late : Outcome::Stopped;
}

bool MediaWorker::takeRefusedForTime()
{
    const bool refused = t_refusedForTime;
    t_refusedForTime = false;
    return refused;
}

void MediaWorker::noteOutcome(Outcome outcome)
{
    if (outcome == Outcome::Late || outcome == Outcome::Unavailable)
        t_refusedForTime = true;
}

bool MediaWorker::send(const WorkerRequest& request)
{
    return server(request.job).send(request);
}

bool MediaWorker::readResult(int from, int64_t limit, std::vector<uint8_t>* result)
{
    struct stat status{};
    if (fstat(from, &status) != 0 || status.st_size < 0 || status.st_size > limit)
        return false;
    result->resize(static_cast<size_t>(status.st_size));
    size_t got = 0;
    while (got < result->size()) {
        const ssize_t part = pread(from, result->data() + got, result->size() - got, static_cast<off_t>(got));
        if (part < 0 && errno == EINTR)
            continue;
        if (part <= 0)
            return false;
        got += static_cast<size_t>(part);
    }
    return true;
}

MediaWorker::Outcome MediaWorker::run(const std::string& job, int descriptor, const WorkerLimits& limits,
                                      std::string* answer, std::vector<uint8_t>* result)
{
    const WorkerTurn turn;
    const Outcome outcome = runInTurn(job, descriptor, limits, answer, result);
    noteOutcome(outcome);
    return outcome;
}

MediaWorker::Outcome MediaWorker::runInTurn(const std::string& job, int descriptor, const WorkerLimits& limits,
                                            std::string* answer, std::vector<uint8_t>* result)
{
    answer->clear();
    if (result)
        result->clear();
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return Outcome::Unavailable;
    const int shared = result ? makeWorkerResult() : -1;
    if (result && shared < 0) {
        close(ends[0]);
        close(ends[1]);
        return Outcome::Unavailable;
    }
    WorkerRequest request;
    request.job = job;
    request.limits = limits;
    request.file = descriptor;
    request.answer = ends[1];
    request.result = shared;
    const bool sent = server(job).send(request);
    close(ends[1]);
    const auto deadline = std::chrono::steady_clock::now()
                          + std::chrono::milliseconds(limits.wallMilliseconds + kWorkerMarginMilliseconds);
    std::string text;
    const bool ended = sent && readAnswer(ends[0], deadline, &text);
    close(ends[0]);
    const bool resultRead = shared < 0 || (ended && readResult(shared, limits.resultBytes, result));
    if (shared >= 0)
        close(shared);
    if (!sent)
        return Outcome::Unavailable;
    // The job's line, then the worker's "end ..." line.
    const size_t endAt = text.rfind("end ");
    // Not answered in time: the server, or the machine, was too busy to say.
    if (!ended)
        return Outcome::Late;
    if (endAt == std::string::npos)
        return Outcome::Stopped;
    const std::string how = text.substr(endAt + 4, text.find('\n', endAt) - endAt - 4);
    *answer = text.substr(0, text.find('\n'));
    // How it ended, then what it spent: "exit 0 cpu MS wall MS".
    if (how.compare(0, 7, "exit 0 ") != 0 || endAt == 0 || !resultRead) {
        *answer = how;
        return outcomeOfEnd(how);
    }
    return answer->compare(0, 7, "refused") == 0 ? Outcome::Refused : Outcome::Done;
}

bool MediaWorker::opensInWorker(ReadStream* stream)
{
    // A scrambled file, or one behind a header, opens only as the stream reads it.
    std::string view;
    const int descriptor = stream ? stream->workerView(&view) : -1;
    if (descriptor < 0)
        return true;
    std::string answer;
    return run("open:" + view, descriptor, limitsOf(LimitSet::PlayerOpen), &answer) == Outcome::Done;
}

} // namespace ravel

namespace {

// The figure after name in a worker's answer, as "cpu 1503" in "signal 24 cpu 1503 wall 1620"; -1 for none.
int64_t figure(const std::string& answer, const std::string& name)
{
    const size_t at = answer.find(name + " ");
    return at == std::string::npos ? -1 : std::strtoll(answer.c_str() + at + name.size() + 1, nullptr, 10);
}

} // namespace

extern "C" int devcodec_worker_refused_for_time(void)
{
    return ravel::MediaWorker::takeRefusedForTime() ? 1 : 0;
}

extern "C" int devcodec_worker_try(const char* what, const char* limit_set, devcodec_worker_spent_t* spent)
{
    constexpr int kEndedOtherwise = -256;
    ravel::WorkerLimits limits;
    if (!what || !limit_set || !spent || !ravel::limitsNamed(limit_set, &limits))
        return kEndedOtherwise;
    int around = kEndedOtherwise;
    if (ravel::triedAroundServer(what, limit_set, limits, spent, &around))
        return around;
    // "picture:spin" is tried in the picture server, as "picture:try-spin".
    const std::string asked(what);
    const size_t server = ravel::isPictureJob(asked) ? sizeof(ravel::kPictureJobName) : 0; // the name and its colon
    const std::string attempt = asked.substr(server);
    // A spinning worker has the time to meet its CPU budget however loaded
    // the machine; a trickling one meets a short cap.
    constexpr int kSpinWallMilliseconds = 600000;
    constexpr int kTrickleWallMilliseconds = 5000;
    if (attempt.compare(0, 4, "spin") == 0)
        limits.wallMilliseconds = kSpinWallMilliseconds;
    if (attempt == "trickle")
        limits.wallMilliseconds = kTrickleWallMilliseconds;
    // The try writes more than this.
    constexpr int64_t kTryResultBytes = 4096;
    limits.resultBytes = kTryResultBytes;
    std::string answer;
    std::vector<uint8_t> result;
    const ravel::MediaWorker::Outcome outcome
        = ravel::MediaWorker::run(asked.substr(0, server) + "try-" + attempt, -1, limits, &answer, &result);
    spent->cpu_ms = figure(answer, "cpu");
    spent->wall_ms = figure(answer, "wall");
    spent->address_bytes = figure(answer, "denied");
    if (outcome == ravel::MediaWorker::Outcome::Done)
        return answer.compare(0, 3, "did") == 0 ? 1 : 0;
    const int64_t signal = figure(answer, "signal");
    return signal > 0 ? -static_cast<int>(signal) : kEndedOtherwise;
}
