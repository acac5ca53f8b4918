#pragma once

// The process of a media worker's server, as the program starts it: the
// executable with its channel at descriptor 3, /dev/null as its input and
// outputs, no other descriptor and no environment, so that it holds nothing
// of the program's but the channel. A server started again replaces the one before, which is
// killed and collected then: none is left behind as a zombie.

#include <string>

namespace ravel {

class ServerProcess
{
public:
    ServerProcess() = default;
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    ~ServerProcess() { stop(); }

    // Starts path as name with the argument mode, after stopping the server
    // before; the program's end of the channel, or -1.
    int start(const std::string& path, const char* name, const char* mode);
    // Kills the server and collects it.
    void stop();

private:
    int m_handle = -1; // a pidfd of the server
};

} // namespace ravel
