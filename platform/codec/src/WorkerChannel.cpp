#include "WorkerChannel.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace ravel {

namespace {

constexpr size_t kMaxMessageBytes = 256;

} // namespace

void WorkerRequest::closeDescriptors()
{
    if (file >= 0)
        close(file);
    if (answer >= 0)
        close(answer);
    file = answer = -1;
}

bool sendRequest(int channel, const WorkerRequest& request)
{
    std::ostringstream text;
    text << request.job << ' ' << request.limits.addressBytes << ' ' << request.limits.cpuSeconds << ' '
         << request.limits.wallMilliseconds;
    std::string message = text.str();
    if (message.size() >= kMaxMessageBytes)
        return false;
    const int descriptors[2] = {request.answer, request.file};
    const size_t count = request.file >= 0 ? 2 : 1;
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
    while ((sent = sendmsg(channel, &header, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    return sent == static_cast<ssize_t>(message.size());
}

bool receiveRequest(int channel, WorkerRequest* request)
{
    char text[kMaxMessageBytes] = {};
    char control[CMSG_SPACE(sizeof(int) * 2)] = {};
    iovec part{text, sizeof(text) - 1};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof(control);
    ssize_t got = 0;
    while ((got = recvmsg(channel, &header, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    if (got <= 0)
        return false;
    int descriptors[2] = {-1, -1};
    for (cmsghdr* passed = CMSG_FIRSTHDR(&header); passed; passed = CMSG_NXTHDR(&header, passed)) {
        if (passed->cmsg_level == SOL_SOCKET && passed->cmsg_type == SCM_RIGHTS) {
            const size_t count = std::min<size_t>(2, (passed->cmsg_len - CMSG_LEN(0)) / sizeof(int));
            std::memcpy(descriptors, CMSG_DATA(passed), sizeof(int) * count);
        }
    }
    request->answer = descriptors[0];
    request->file = descriptors[1];
    std::istringstream fields(std::string(text, static_cast<size_t>(got)));
    fields >> request->job >> request->limits.addressBytes >> request->limits.cpuSeconds
        >> request->limits.wallMilliseconds;
    if (!fields || (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) {
        request->closeDescriptors();
        request->job.clear();
    }
    return true;
}

} // namespace ravel
