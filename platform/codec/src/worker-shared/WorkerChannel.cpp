#include "WorkerChannel.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <poll.h>
#include <sstream>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ravel {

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

int makeWorkerResult()
{
    return memfd_create("parlowe-worker-result", MFD_CLOEXEC);
}

ReadOutcome readBefore(int from, std::chrono::steady_clock::time_point deadline, std::string* into)
{
    for (;;) {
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
    header.msg_controllen = CMSG_SPACE(sizeof(int) * count);
    cmsghdr* passed = CMSG_FIRSTHDR(&header);
    passed->cmsg_level = SOL_SOCKET;
    passed->cmsg_type = SCM_RIGHTS;
    passed->cmsg_len = CMSG_LEN(sizeof(int) * count);
    std::memcpy(CMSG_DATA(passed), descriptors, sizeof(int) * count);
    ssize_t sent = 0;
    while ((sent = sendmsg(channel, &header, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    return sent == static_cast<ssize_t>(message.size());
}

bool receiveWithDescriptors(int channel, std::string* text, int* descriptors, size_t* count)
{
    char buffer[kMaxMessageBytes] = {};
    char control[CMSG_SPACE(sizeof(int) * kMaxPassedDescriptors)] = {};
    iovec part{buffer, sizeof(buffer) - 1};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof(control);
    ssize_t got = 0;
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
    if ((header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) {
        for (size_t at = 0; at < *count; ++at)
            close(descriptors[at]);
        *count = 0;
        return true;
    }
    text->assign(buffer, static_cast<size_t>(got));
    return true;
}

bool sendRequest(int channel, const WorkerRequest& request)
{
    // The answer's pipe always goes first; the flags say which of the others follow.
    std::ostringstream text;
    text << request.job << ' ' << request.limits.addressBytes << ' ' << request.limits.cpuMilliseconds << ' '
         << request.limits.wallMilliseconds << ' ' << request.limits.resultBytes << ' ' << (request.file >= 0)
         << ' ' << (request.result >= 0);
    int descriptors[kMaxPassedDescriptors] = {request.answer};
    size_t count = 1;
    for (const int passed : {request.file, request.result}) {
        if (passed >= 0)
            descriptors[count++] = passed;
    }
    return sendWithDescriptors(channel, text.str(), descriptors, count);
}

bool receiveRequest(int channel, WorkerRequest* request)
{
    std::string text;
    int descriptors[kMaxPassedDescriptors] = {-1, -1, -1};
    size_t count = 0;
    if (!receiveWithDescriptors(channel, &text, descriptors, &count))
        return false;
    bool hasFile = false;
    bool hasResult = false;
    std::istringstream fields(text);
    fields >> request->job >> request->limits.addressBytes >> request->limits.cpuMilliseconds
        >> request->limits.wallMilliseconds >> request->limits.resultBytes >> hasFile >> hasResult;
    request->answer = count > 0 ? descriptors[0] : -1;
    size_t next = 1;
    request->file = hasFile && next < count ? descriptors[next++] : -1;
    request->result = hasResult && next < count ? descriptors[next++] : -1;
    // Descriptors past what the flags name are closed, not kept.
    for (size_t extra = next; extra < count; ++extra)
        close(descriptors[extra]);
    if (!fields || text.empty() || hasFile != (request->file >= 0) || hasResult != (request->result >= 0)) {
        request->closeDescriptors();
        request->job.clear();
    }
    return true;
}

bool receiveAsk(int channel, std::string* job, int* result)
{
    int descriptors[kMaxPassedDescriptors] = {-1, -1, -1};
    size_t count = 0;
    *result = -1;
    const bool received = receiveWithDescriptors(channel, job, descriptors, &count);
    for (size_t at = 1; at < count; ++at)
        close(descriptors[at]);
    if (!received || job->empty() || count != 1) {
        if (count > 0)
            close(descriptors[0]);
        return false;
    }
    *result = descriptors[0];
    return true;
}

bool sendAnswer(int channel, const std::string& answer)
{
    const std::string line = answer + "\n";
    return write(channel, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

} // namespace ravel
