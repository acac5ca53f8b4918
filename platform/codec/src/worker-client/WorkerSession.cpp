/*
 * Runs a media job in a process of its own and can keep that process for more asks. start ends any
 * earlier process and takes a WorkerTurn. It then makes a sequenced-packet socket pair for answers
 * and a pipe on which the server reports how the process ended, and sends both far ends with the
 * job and a result memory. It reads the answer until a deadline set from the job's wall limit. ask
 * reuses the socket only while kept() finds it quiet, short of that deadline and recently
 * answered. end closes both descriptors and drops unread bytes, and every outcome that ends the
 * exchange badly calls it.
 */
#include "WorkerSession.h"

#include "JobCancel.h"
#include "WorkerChannel.h"
#include "WorkerTurn.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ravel {

namespace {

// An answer still incomplete once more than this many bytes are buffered makes readAnswer give up
// as Stopped.
constexpr size_t kMaxAnswerBytes = 4096;

// A kept process is asked again only well within the time its server lets it
// wait for an ask (it makes no progress then).
constexpr auto kKeptIdle = std::chrono::milliseconds(kNoProgressMilliseconds / 2);

MediaWorker::Outcome outcomeOf(const std::string& answer)
{
    // Only the first seven characters are compared, so an answer that merely starts with "refused"
    // is Refused; any other is Done.
    return answer.compare(0, 7, "refused") == 0 ? MediaWorker::Outcome::Refused : MediaWorker::Outcome::Done;
}

} // namespace

MediaWorker::Outcome WorkerSession::start(const std::string& job, int descriptor, const WorkerLimits& limits,
                                          int64_t resultBytes, std::string* answer,
                                          const MediaWorker::ResultTaker& take)
{
    // A start replaces any kept process, so its descriptors and buffered bytes are dropped first.
    end();
    answer->clear();
    // Checked before the turn, so a cancelled job never waits in line for one.
    if (JobCancel::cancelledHere())
        return MediaWorker::Outcome::Stopped;
    // Held until return: the turn covers the whole exchange, including taking the result.
    const WorkerTurn turn;
    int ends[2];
    int endEnds[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return MediaWorker::Outcome::Unavailable;
    if (pipe2(endEnds, O_CLOEXEC) != 0) {
        close(ends[0]);
        close(ends[1]);
        return MediaWorker::Outcome::Unavailable;
    }
    WorkerRequest request;
    request.job = job;
    request.limits = limits;
    request.file = descriptor;
    request.answer = ends[1];
    request.end = endEnds[1];
    request.result = makeWorkerResult();
    // Without result memory the request is never sent and the outcome stays Unavailable.
    const bool sent = request.result >= 0 && MediaWorker::send(request);
    // The far ends are closed here whether or not the send worked, so no writer of the socket or
    // pipe remains in this process and reads can see the process end.
    close(ends[1]);
    close(endEnds[1]);
    m_socket = ends[0];
    m_end = endEnds[0];
    // Set after the turn was taken, so time spent waiting for a turn does not count against the
    // job.
    m_deadline = std::chrono::steady_clock::now()
        + std::chrono::milliseconds(limits.wallMilliseconds + kWorkerMarginMilliseconds);
    MediaWorker::Outcome outcome = MediaWorker::Outcome::Unavailable;
    if (sent) {
        outcome = readAnswer(answer);
        // The result is taken at most at the smaller bound: a 1 MB caller bound under a 4 MB limit
        // takes at most 1 MB. A failed take turns Done into Stopped.
        if (outcome == MediaWorker::Outcome::Done
            && !MediaWorker::takeResult(request.result, std::min(resultBytes, limits.resultBytes), take))
            outcome = MediaWorker::Outcome::Stopped;
    }
    if (request.result >= 0)
        close(request.result);
    // Only a Done start leaves the process kept.
    if (outcome != MediaWorker::Outcome::Done)
        end();
    // The time of the last answer, which kept() compares with kKeptIdle.
    m_answeredAt = std::chrono::steady_clock::now();
    MediaWorker::noteOutcome(outcome);
    return outcome;
}

bool WorkerSession::kept()
{
    if (m_socket < 0)
        return false;
    // A process that ended (at a limit or its deadline) has said so, unasked.
    pollfd waiting[] = {{m_socket, POLLIN, 0}, {m_end, POLLIN, 0}};
    const auto now = std::chrono::steady_clock::now();
    // The zero-timeout poll flags any readable input, whether an unasked record, an end of file or
    // a report on the pipe. The process is also let go within the margin of its deadline, or
    // kKeptIdle after its last answer.
    if (poll(waiting, 2, 0) != 0 || now + std::chrono::milliseconds(kWorkerMarginMilliseconds) >= m_deadline
        || now >= m_answeredAt + kKeptIdle) {
        end();
        return false;
    }
    return true;
}

MediaWorker::Outcome WorkerSession::ask(const std::string& job, int64_t resultBytes, std::string* answer,
                                        const MediaWorker::ResultTaker& take)
{
    answer->clear();
    if (JobCancel::cancelledHere()) {
        end();
        return MediaWorker::Outcome::Stopped;
    }
    // The turn may have come after the process was let go.
    const WorkerTurn turn;
    // kept() is checked again inside the turn, since waiting for it may have outlasted the idle
    // window.
    if (!kept() || job.size() >= kMaxMessageBytes)
        return MediaWorker::Outcome::Unavailable;
    const int shared = makeWorkerResult();
    if (shared < 0)
        return MediaWorker::Outcome::Unavailable;
    // A failed sendAsk leaves Late, which ends the process below.
    MediaWorker::Outcome outcome = MediaWorker::Outcome::Late;
    if (sendAsk(m_socket, job, shared)) {
        outcome = readAnswer(answer);
        if (outcome == MediaWorker::Outcome::Done && !MediaWorker::takeResult(shared, resultBytes, take))
            outcome = MediaWorker::Outcome::Stopped;
    }
    close(shared);
    // Done, Refused and an end reported by the server otherwise keep the process; only Stopped and
    // Late let it go.
    if (outcome == MediaWorker::Outcome::Stopped || outcome == MediaWorker::Outcome::Late)
        end();
    m_answeredAt = std::chrono::steady_clock::now();
    MediaWorker::noteOutcome(outcome);
    return outcome;
}

void WorkerSession::end()
{
    if (m_socket < 0)
        return;
    // The process ends once it reads the end of its asks; nobody waits for it.
    close(m_socket);
    close(m_end);
    m_socket = -1;
    m_end = -1;
    // Bytes left from the old process must not be read as the next one's answer.
    m_read.clear();
}

MediaWorker::Outcome WorkerSession::readAnswer(std::string* answer)
{
    for (;;) {
        // Tried before any read, so an answer already buffered by an earlier read is used first.
        if (takeAnswer(&m_read, answer))
            return outcomeOf(*answer);
        if (m_read.size() > kMaxAnswerBytes)
            return MediaWorker::Outcome::Stopped;
        if (!JobCancel::readableBefore(m_socket, m_deadline))
            return JobCancel::cancelledHere() ? MediaWorker::Outcome::Stopped : MediaWorker::Outcome::Late;
        const ReadOutcome outcome = readBefore(m_socket, m_deadline, &m_read);
        if (outcome == ReadOutcome::Late)
            return MediaWorker::Outcome::Late;
        // The process ended instead of answering: its server says how.
        JobEnd end;
        // When the socket ended, the pipe is read under the same deadline. A report gives its
        // outcome; no report gives Stopped if cancelled, else Late.
        if (outcome == ReadOutcome::Ended)
            return JobCancel::readableBefore(m_end, m_deadline) && readJobEnd(m_end, m_deadline, &end)
                ? MediaWorker::outcomeOfEnd(end)
                : JobCancel::cancelledHere() ? MediaWorker::Outcome::Stopped : MediaWorker::Outcome::Late;
    }
}

} // namespace ravel
