/*
 * Carries the messages between the program and its worker over Unix sockets and pipes. Each
 * message is a record, and descriptors ride beside it as SCM_RIGHTS data. A request pairs a job
 * and its limits with up to four descriptors in a fixed order; a kept job's ask carries exactly
 * one. Answers and job ends go over plain pipes and are read until whole. Every receiver checks
 * that the record was read fully and that the descriptors match its flags, and closes whatever it
 * will not keep.
 */
#include "WorkerChannel.h"

#include "WorkerRecord.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ravel {

void WorkerRequest::closeDescriptors()
{
    if (file >= 0)
        close(file);
    if (answer >= 0)
        close(answer);
    if (end >= 0)
        close(end);
    if (result >= 0)
        close(result);
    // Resetting to -1 makes a second call close nothing.
    file = answer = end = result = -1;
}

int makeWorkerResult()
{
    // An anonymous memory file reached only by its descriptor; MFD_CLOEXEC keeps it out of any
    // program exec'd later.
    return memfd_create("parlowe-worker-result", MFD_CLOEXEC);
}

ReadOutcome readBefore(int from, std::chrono::steady_clock::time_point deadline, std::string* into)
{
    for (;;) {
        // Recomputed on each pass, so a retry after EINTR waits only what is left; truncating to
        // whole milliseconds makes a deadline under 1 ms away already Late.
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return ReadOutcome::Late;
        pollfd waiting{from, POLLIN, 0};
        const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return ReadOutcome::Late;
        char buffer[512];
        const ssize_t got = read(from, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return ReadOutcome::Late;
        if (got == 0)
            return ReadOutcome::Ended;
        // One read per call, at most 512 bytes; callers loop until they have what they need.
        into->append(buffer, static_cast<size_t>(got));
        return ReadOutcome::Read;
    }
}

bool sendWithDescriptors(int channel, const std::string& text, const int* descriptors, size_t count)
{
    if (text.size() >= kMaxMessageBytes || count == 0 || count > kMaxPassedDescriptors)
        return false;
    std::string message = text;
    char control[CMSG_SPACE(sizeof(int) * kMaxPassedDescriptors)] = {};
    iovec part{&message[0], message.size()};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    // Sized for the descriptors actually sent: three give CMSG_SPACE of 12 bytes, not the 16 the
    // buffer holds.
    header.msg_controllen = CMSG_SPACE(sizeof(int) * count);
    cmsghdr* passed = CMSG_FIRSTHDR(&header);
    passed->cmsg_level = SOL_SOCKET;
    passed->cmsg_type = SCM_RIGHTS;
    passed->cmsg_len = CMSG_LEN(sizeof(int) * count);
    std::memcpy(CMSG_DATA(passed), descriptors, sizeof(int) * count);
    ssize_t sent = 0;
    // MSG_NOSIGNAL turns a gone peer into an EPIPE failure instead of a SIGPIPE; a short send also
    // counts as not sent.
    while ((sent = sendmsg(channel, &header, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    return sent == static_cast<ssize_t>(message.size());
}

bool receiveWithDescriptors(int channel, std::string* text, int* descriptors, size_t* count)
{
    char buffer[kMaxMessageBytes] = {};
    char control[CMSG_SPACE(sizeof(int) * kMaxPassedDescriptors)] = {};
    // One byte short of the buffer; senders refuse texts of kMaxMessageBytes or more, so 511 bytes
    // is the most a whole message holds.
    iovec part{buffer, sizeof(buffer) - 1};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof(control);
    ssize_t got = 0;
    // MSG_CMSG_CLOEXEC marks each received descriptor close-on-exec as the kernel installs it.
    while ((got = recvmsg(channel, &header, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    *count = 0;
    text->clear();
    if (got <= 0)
        return false;
    for (cmsghdr* passed = CMSG_FIRSTHDR(&header); passed; passed = CMSG_NXTHDR(&header, passed)) {
        if (passed->cmsg_level == SOL_SOCKET && passed->cmsg_type == SCM_RIGHTS) {
            *count = std::min<size_t>(kMaxPassedDescriptors, (passed->cmsg_len - CMSG_LEN(0)) / sizeof(int));
            std::memcpy(descriptors, CMSG_DATA(passed), sizeof(int) * *count);
        }
    }
    // On cut text or cut control data, the descriptors that did arrive are closed and true is
    // still returned with empty text; both receivers below refuse that, receiveRequest because end
    // is -1 and receiveAsk because count is not 1.
    if ((header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) {
        for (size_t at = 0; at < *count; ++at)
            close(descriptors[at]);
        *count = 0;
        return true;
    }
    text->assign(buffer, static_cast<size_t>(got));
    return true;
}

namespace {

std::string textOf(const RecordWriter& record)
{
    return std::string(record.bytes().begin(), record.bytes().end());
}

RecordReader readerOf(const std::string& text)
{
    return RecordReader(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

} // namespace

namespace {

// A description of a regular file of its own, read only: the program's
// stream keeps its offset in the one it holds, and whatever the job seeks
// moves only its own. The link is the program's own descriptor, never a
// name. Anything else (a FIFO, which opening again would wait on, a device)
// has no offset the program reads by, and goes as it is, for the job to refuse.
int ownDescription(int file)
{
    struct stat status{};
    if (fstat(file, &status) != 0)
        return -1;
    if (!S_ISREG(status.st_mode))
        return fcntl(file, F_DUPFD_CLOEXEC, 0);
    return open(("/proc/self/fd/" + std::to_string(file)).c_str(), O_RDONLY | O_CLOEXEC);
}

} // namespace

bool sendRequest(int channel, const WorkerRequest& request)
{
    // A fresh open gives a regular file its own offset. The copy is closed after sending, since
    // the kernel installs a descriptor of the receiver's own.
    const int file = request.file >= 0 ? ownDescription(request.file) : -1;
    if (request.file >= 0 && file < 0)
        return false;
    // The answer's and the end's pipes always go first; the flags say which of the others follow.
    RecordWriter record;
    // Field order here is the order receiveRequest takes them in: the job, the four limits, then
    // the file and result flags.
    record.putText(request.job);
    record.putNumber(request.limits.addressBytes);
    record.putNumber(request.limits.cpuMilliseconds);
    record.putNumber(request.limits.wallMilliseconds);
    record.putNumber(request.limits.resultBytes);
    record.putNumber(file >= 0);
    record.putNumber(request.result >= 0);
    int descriptors[kMaxPassedDescriptors] = {request.answer, request.end};
    size_t count = 2;
    // A job over a file with no result sends three descriptors (answer, end, file) and flags 1 and
    // 0.
    for (const int passed : {file, request.result}) {
        if (passed >= 0)
            descriptors[count++] = passed;
    }
    const bool sent = sendWithDescriptors(channel, textOf(record), descriptors, count);
    if (file >= 0)
        close(file);
    return sent;
}

bool receiveRequest(int channel, WorkerRequest* request)
{
    std::string text;
    int descriptors[kMaxPassedDescriptors] = {-1, -1, -1, -1};
    size_t count = 0;
    if (!receiveWithDescriptors(channel, &text, descriptors, &count))
        return false;
    RecordReader record = readerOf(text);
    request->job = record.takeText();
    const int64_t address = record.takeNumber();
    const int64_t cpu = record.takeNumber();
    const int64_t wall = record.takeNumber();
    const int64_t result = record.takeNumber();
    // Whatever the program sent, a job runs within one of the limit sets.
    const bool limited = withinLimitSets(address, cpu, wall, result);
    if (limited)
        request->limits = WorkerLimits{address, static_cast<int>(cpu), static_cast<int>(wall), result};
    const int64_t hasFile = record.takeNumber();
    const int64_t hasResult = record.takeNumber();
    request->answer = count > 0 ? descriptors[0] : -1;
    request->end = count > 1 ? descriptors[1] : -1;
    size_t next = 2;
    // Descriptors are taken by position after the two pipes: with hasFile 0, hasResult 1 and three
    // received, descriptors[2] becomes the result.
    request->file = hasFile == 1 && next < count ? descriptors[next++] : -1;
    request->result = hasResult == 1 && next < count ? descriptors[next++] : -1;
    // Descriptors past what the flags name are closed, not kept.
    for (size_t extra = next; extra < count; ++extra)
        close(descriptors[extra]);
    // A refused request still returns true, with every descriptor closed and the job empty;
    // callers tell it apart by the job alone. A flag of 2 never equals a bool, so it refuses too.
    if (!record.good() || !record.atEnd() || !limited || request->job.empty() || hasFile != (request->file >= 0)
        || hasResult != (request->result >= 0) || request->end < 0) {
        request->closeDescriptors();
        request->job.clear();
    }
    return true;
}

bool sendAsk(int channel, const std::string& job, int result)
{
    RecordWriter record;
    record.putText(job);
    return sendWithDescriptors(channel, textOf(record), &result, 1);
}

bool receiveAsk(int channel, std::string* job, int* result)
{
    int descriptors[kMaxPassedDescriptors] = {-1, -1, -1, -1};
    size_t count = 0;
    *result = -1;
    std::string text;
    const bool received = receiveWithDescriptors(channel, &text, descriptors, &count);
    // Only the first descriptor can be kept; any others are closed before the checks.
    for (size_t at = 1; at < count; ++at)
        close(descriptors[at]);
    RecordReader record = readerOf(text);
    *job = record.takeText();
    // A failed receive leaves count 0 and the text empty, so nothing stays open on that path.
    if (!received || !record.good() || !record.atEnd() || job->empty() || count != 1) {
        if (count > 0)
            close(descriptors[0]);
        return false;
    }
    *result = descriptors[0];
    return true;
}

bool sendAnswer(int channel, const std::string& answer)
{
    RecordWriter record;
    record.putText(answer);
    const std::string text = textOf(record);
    // A plain write on a pipe, with no descriptors; a short write counts as not sent.
    return write(channel, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

bool takeAnswer(std::string* read, std::string* answer)
{
    RecordReader record = readerOf(*read);
    const std::string taken = record.takeText();
    if (!record.good())
        return false;
    *answer = taken;
    // left() is what follows the first answer, so only that answer's bytes go: with 30 bytes read
    // and 10 left over, the first 20 are erased and the 10 wait for the next call.
    read->erase(0, read->size() - record.left());
    return true;
}

bool sendJobEnd(int to, const JobEnd& end)
{
    RecordWriter record;
    record.putNumber(end.signalled);
    record.putNumber(end.code);
    record.putNumber(end.cpuMilliseconds);
    record.putNumber(end.wallMilliseconds);
    record.putNumber(end.late);
    const std::string text = textOf(record);
    return write(to, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

bool readJobEnd(int from, std::chrono::steady_clock::time_point deadline, JobEnd* end)
{
    // 5 × 8 = 40 bytes, the five numbers sendJobEnd writes.
    constexpr size_t kEndBytes = 5 * sizeof(int64_t);
    std::string text;
    ReadOutcome outcome = ReadOutcome::Read;
    // Keeps reading until the writer closes, the deadline passes, or more than 40 bytes have come.
    while (text.size() <= kEndBytes && (outcome = readBefore(from, deadline, &text)) == ReadOutcome::Read) {
    }
    // Only a closed pipe holding exactly 40 bytes counts; an end still open at the deadline, or
    // one with extra bytes, is refused.
    if (outcome != ReadOutcome::Ended || text.size() != kEndBytes)
        return false;
    RecordReader record = readerOf(text);
    end->signalled = record.takeNumber() != 0;
    end->code = static_cast<int>(record.takeNumber());
    end->cpuMilliseconds = record.takeNumber();
    end->wallMilliseconds = record.takeNumber();
    end->late = record.takeNumber() != 0;
    return record.good();
}

} // namespace ravel
