/*
 * Runs media jobs in separate worker server processes: one server for picture jobs and one for the
 * rest, each started on demand. Each job gets fresh pipes for its answer and for its end report,
 * and optionally a shared result file, all passed to the server in a request. The client then
 * waits for them under the job's wall limit plus a margin, and under the thread's JobCancel. The
 * outcome is classified from what arrived. Late or unavailable outcomes are remembered per thread
 * for devcodec_worker_refused_for_time.
 */
#include "MediaWorker.h"

#include "JobCancel.h"
#include "WorkerJobNames.h"
#include "ReadStream.h"
#include "ServerProcess.h"
#include "WorkerChannel.h"
#include "WorkerPath.h"
#include "WorkerTurn.h"
#include "ravel_codec.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <poll.h>
#include <unistd.h>

namespace ravel {

namespace {

constexpr size_t kMaxAnswerBytes = 4096;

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

    // The mutex serializes sends and restarts. If there is no channel or sending on it fails, the
    // server is started afresh and the send is tried once more.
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
        // The old channel is closed before a new server is started, so each WorkerServer holds at
        // most one channel.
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
    // Both are created on the first call and never deleted.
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
        // Each read is preceded by a poll, so a cancel or the deadline stops the wait even while
        // the worker stays silent.
        if (!JobCancel::readableBefore(from, deadline))
            return false;
        part.clear();
        const ReadOutcome outcome = readBefore(from, deadline, &part);
        // Ended means the worker closed its end, which completes the answer. Any other result than
        // Read or Ended fails.
        if (outcome != ReadOutcome::Read)
            return outcome == ReadOutcome::Ended;
        // Past kMaxAnswerBytes further parts are still read but dropped, so the pipe keeps
        // draining until the worker closes it.
        if (answer->size() < kMaxAnswerBytes)
            answer->append(part);
    }
}

// Set by noteOutcome and cleared only by takeRefusedForTime, per thread.
thread_local bool t_refusedForTime = false;

} // namespace

MediaWorker::Outcome MediaWorker::outcomeOfEnd(const JobEnd& end)
{
    return end.late ? Outcome::Late : Outcome::Stopped;
}

// Reports and clears in one step, so each late or unavailable job is reported once.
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

int64_t MediaWorker::resultSize(int from, int64_t limit)
{
    struct stat status{};
    // A size that cannot be read, or one that is negative or over limit, gives -1, which every
    // caller treats as no result.
    if (fstat(from, &status) != 0 || status.st_size < 0 || status.st_size > limit)
        return -1;
    return status.st_size;
}

MediaWorker::ResultTaker MediaWorker::intoBytes(std::vector<uint8_t>* result)
{
    // Reads with pread from offset 0, so the file's position does not matter. A file shorter than
    // its stat size ends in a zero read and fails.
    return [result](int from, int64_t size) {
        result->resize(static_cast<size_t>(size));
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
    };
}

bool MediaWorker::takeResult(int from, int64_t limit, const ResultTaker& take)
{
    const int64_t size = resultSize(from, limit);
    return size >= 0 && take(from, size);
}

bool MediaWorker::readResult(int from, int64_t limit, std::vector<uint8_t>* result)
{
    return takeResult(from, limit, intoBytes(result));
}

MediaWorker::Outcome MediaWorker::run(const std::string& job, int descriptor, const WorkerLimits& limits,
                                      std::string* answer, std::vector<uint8_t>* result, JobEnd* ended)
{
    // Without a result vector no shared result file is made.
    if (!result)
        return runTakingResult(job, descriptor, limits, answer, nullptr, ended);
    result->clear();
    return runTaking(job, descriptor, limits, answer, intoBytes(result), ended);
}

MediaWorker::Outcome MediaWorker::run(const std::string& job, int descriptor, const WorkerLimits& limits,
                                      std::string* answer, const ResultTaker& take)
{
    return runTaking(job, descriptor, limits, answer, take, nullptr);
}

MediaWorker::Outcome MediaWorker::runTaking(const std::string& job, int descriptor, const WorkerLimits& limits,
                                            std::string* answer, const ResultTaker& take, JobEnd* ended)
{
    int shared = -1;
    const Outcome outcome = runTakingResult(job, descriptor, limits, answer, &shared, ended);
    // With no result file left there is nothing to take, and the outcome stands.
    if (shared < 0)
        return outcome;
    const bool taken = takeResult(shared, limits.resultBytes, take);
    close(shared);
    // A result that cannot be taken, or exceeds resultBytes, turns the outcome into Stopped.
    return taken ? outcome : Outcome::Stopped;
}

MediaWorker::Outcome MediaWorker::runToFile(const std::string& job, int descriptor, const WorkerLimits& limits,
                                            std::string* answer, int* resultFile)
{
    const Outcome outcome = runTakingResult(job, descriptor, limits, answer, resultFile, nullptr);
    // On any outcome but Done the result file is closed, so the caller owns a descriptor only
    // after Done.
    if (outcome != Outcome::Done && *resultFile >= 0) {
        close(*resultFile);
        *resultFile = -1;
    }
    return outcome;
}

MediaWorker::Outcome MediaWorker::runTakingResult(const std::string& job, int descriptor, const WorkerLimits& limits,
                                                  std::string* answer, int* resultFile, JobEnd* ended)
{
    if (resultFile)
        *resultFile = -1;
    // A cancelled thread's jobs fail at once, without waiting for a turn.
    if (JobCancel::cancelledHere())
        return Outcome::Stopped;
    // The turn is held for the whole job and released when this function returns.
    const WorkerTurn turn;
    JobEnd end;
    const Outcome outcome = runInTurn(job, descriptor, limits, answer, resultFile, &end);
    if (ended)
        *ended = end;
    // Every job that reaches a turn records its outcome for takeRefusedForTime.
    noteOutcome(outcome);
    return outcome;
}

MediaWorker::Outcome MediaWorker::runInTurn(const std::string& job, int descriptor, const WorkerLimits& limits,
                                            std::string* answer, int* resultFile, JobEnd* ended)
{
    answer->clear();
    int answerEnds[2] = {-1, -1};
    int endEnds[2] = {-1, -1};
    const int shared = resultFile ? makeWorkerResult() : -1;
    // Any failure to make an end closes every end made so far. Ends still at -1 are skipped.
    if (pipe2(answerEnds, O_CLOEXEC) != 0 || pipe2(endEnds, O_CLOEXEC) != 0 || (resultFile && shared < 0)) {
        for (const int end : {answerEnds[0], answerEnds[1], endEnds[0], endEnds[1], shared}) {
            if (end >= 0)
                close(end);
        }
        return Outcome::Unavailable;
    }
    WorkerRequest request;
    request.job = job;
    request.limits = limits;
    request.file = descriptor;
    request.answer = answerEnds[1];
    request.end = endEnds[1];
    request.result = shared;
    const bool sent = server(job).send(request);
    // This process's write ends are closed after the send, so the read ends reach end of file once
    // the worker's copies close.
    close(answerEnds[1]);
    close(endEnds[1]);
    // For example a 5000 ms wall limit waits 5000 ms plus kWorkerMarginMilliseconds for both the
    // answer and the end report.
    const auto deadline = std::chrono::steady_clock::now()
                          + std::chrono::milliseconds(limits.wallMilliseconds + kWorkerMarginMilliseconds);
    std::string text;
    // Not answered in time: the server, or the machine, was too busy to say.
    const bool answered = sent && readAnswer(answerEnds[0], deadline, &text);
    // The end report is read only after a whole answer, and under the same deadline.
    const bool said
        = answered && JobCancel::readableBefore(endEnds[0], deadline) && readJobEnd(endEnds[0], deadline, ended);
    // Once these ends close, the server kills the job if it still runs.
    close(answerEnds[0]);
    close(endEnds[0]);
    // The result is the job's once it said how it ended, and only within its limit.
    const bool resultHeld = shared < 0 || (said && resultSize(shared, limits.resultBytes) >= 0);
    if (resultHeld && shared >= 0)
        *resultFile = shared;
    else if (shared >= 0)
        close(shared);
    // The order decides the outcome. An unsent request is Unavailable even if cancelled. Then
    // cancel gives Stopped, and a missing end report gives Late.
    if (!sent)
        return Outcome::Unavailable;
    if (JobCancel::cancelledHere())
        return Outcome::Stopped;
    if (!said)
        return Outcome::Late;
    // A bad exit, an answer takeAnswer rejects, or a result not held is classified by the end
    // report as Late or Stopped.
    if (!ended->exitedWell() || !takeAnswer(&text, answer) || !resultHeld)
        return outcomeOfEnd(*ended);
    // An answer starting with "refused" is Refused. Any other answer from a job that ended well is
    // Done.
    return answer->compare(0, 7, "refused") == 0 ? Outcome::Refused : Outcome::Done;
}

bool MediaWorker::opensInWorker(ReadStream* stream)
{
    // A scrambled file, or one behind a header, opens only as the stream reads it.
    std::string view;
    const int descriptor = stream ? stream->workerView(&view) : -1;
    // A stream without a worker view is not checked in a worker and counts as opening.
    if (descriptor < 0)
        return true;
    std::string answer;
    // Only Done counts: refused, late, stopped or unavailable all mean the stream does not open.
    return run("open:" + view, descriptor, limitsOf(LimitSet::PlayerOpen), &answer) == Outcome::Done;
}

} // namespace ravel

// Gives 1 when a job on the calling thread was late or unavailable since the last call, and clears
// the mark.
extern "C" int devcodec_worker_refused_for_time(void)
{
    return ravel::MediaWorker::takeRefusedForTime() ? 1 : 0;
}
