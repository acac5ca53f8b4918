/*
 * Sends and receives one request from the program to its worker over a Unix socket. A single
 * message carries the job and its limits as space-separated text, together with up to three
 * descriptors in one SCM_RIGHTS block. The answer's descriptor comes first, then the file and the
 * result, each only when the text's flag for it is 1. receiveRequest puts the descriptors back by
 * those flags and closes any extras. On a malformed or truncated message it clears the job and
 * closes the descriptors but still returns true, so false means only that the socket failed or was
 * closed.
 */
#include "WorkerChannel.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace ravel {

namespace {

// The sender refuses texts of this size or more; the receiver reads at most one byte less.
constexpr size_t kMaxMessageBytes = 256;
constexpr size_t kMaxDescriptors = 3;

} // namespace

// Resets every field to -1, so a second call closes nothing twice.
void WorkerRequest::closeDescriptors()
{
    if (file >= 0)
        close(file);
    if (answer >= 0)
        close(answer);
    if (result >= 0)
        close(result);
    file = answer = result = -1;
}

bool sendRequest(int channel, const WorkerRequest& request)
{
    // The answer's pipe always goes first; the flags say which of the others follow.
    std::ostringstream text;
    // The job is the first word, read back up to the first space; the two flags print as 1 or 0.
    text << request.job << ' ' << request.limits.addressBytes << ' ' << request.limits.cpuSeconds << ' '
         << request.limits.wallMilliseconds << ' ' << request.limits.resultBytes << ' ' << (request.file >= 0)
         << ' ' << (request.result >= 0);
    std::string message = text.str();
    if (message.size() >= kMaxMessageBytes)
        return false;
    int descriptors[kMaxDescriptors] = {request.answer};
    size_t count = 1;
    for (const int passed : {request.file, request.result}) {
        if (passed >= 0)
            descriptors[count++] = passed;
    }
    // The buffer has room for three descriptors, but the length given covers only count; with
    // count 2 it is CMSG_SPACE(8).
    char control[CMSG_SPACE(sizeof(descriptors))] = {};
    iovec part{&message[0], message.size()};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = CMSG_SPACE(sizeof(int) * count);
    cmsghdr* passed = CMSG_FIRSTHDR(&header);
    passed->cmsg_level = SOL_SOCKET;
    passed->cmsg_type = SCM_RIGHTS;
    passed->cmsg_len = CMSG_LEN(sizeof(int) * count);
    std::memcpy(CMSG_DATA(passed), descriptors, sizeof(int) * count);
    ssize_t sent = 0;
    // Retries when a signal interrupts the send; MSG_NOSIGNAL turns a closed peer into an error
    // instead of SIGPIPE.
    while ((sent = sendmsg(channel, &header, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    // A partial send counts as a failure.
    return sent == static_cast<ssize_t>(message.size());
}

bool receiveRequest(int channel, WorkerRequest* request)
{
    char text[kMaxMessageBytes] = {};
    char control[CMSG_SPACE(sizeof(int) * kMaxDescriptors)] = {};
    // One byte is kept back so the zeroed buffer always ends in a null.
    iovec part{text, sizeof(text) - 1};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof(control);
    ssize_t got = 0;
    // MSG_CMSG_CLOEXEC marks the received descriptors close-on-exec.
    while ((got = recvmsg(channel, &header, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    // Zero means the program closed its end.
    if (got <= 0)
        return false;
    int descriptors[kMaxDescriptors] = {-1, -1, -1};
    size_t count = 0;
    for (cmsghdr* passed = CMSG_FIRSTHDR(&header); passed; passed = CMSG_NXTHDR(&header, passed)) {
        if (passed->cmsg_level == SOL_SOCKET && passed->cmsg_type == SCM_RIGHTS) {
            // The count is capped at three: a block of CMSG_LEN(8) gives 2. When several
            // SCM_RIGHTS blocks arrive, the last one's descriptors are the ones kept.
            count = std::min<size_t>(kMaxDescriptors, (passed->cmsg_len - CMSG_LEN(0)) / sizeof(int));
            std::memcpy(descriptors, CMSG_DATA(passed), sizeof(int) * count);
        }
    }
    bool hasFile = false;
    bool hasResult = false;
    // Only the bytes received are parsed.
    std::istringstream fields(std::string(text, static_cast<size_t>(got)));
    fields >> request->job >> request->limits.addressBytes >> request->limits.cpuSeconds
        >> request->limits.wallMilliseconds >> request->limits.resultBytes >> hasFile >> hasResult;
    request->answer = descriptors[0];
    size_t next = 1;
    // Descriptors are taken in flag order: with hasFile 0 and hasResult 1, result gets
    // descriptors[1].
    request->file = hasFile ? descriptors[next++] : -1;
    request->result = hasResult ? descriptors[next++] : -1;
    // Descriptors past what the flags name are closed, not kept.
    for (size_t extra = next; extra < count; ++extra)
        close(descriptors[extra]);
    // next > count means the flags named more descriptors than arrived; the truncation flags mean
    // text or descriptors were cut off.
    if (!fields || next > count || (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) {
        request->closeDescriptors();
        // An empty job marks a rejected message while the call still reports a live channel.
        request->job.clear();
    }
    return true;
}

} // namespace ravel
