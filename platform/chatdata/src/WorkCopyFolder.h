#pragma once

// A private temporary folder ($TMPDIR/ravel-chat-XXXXXX, 0700) for the plain
// copies of chat databases that a check or a parse reads. It is locked while
// it exists, so that a folder a killed process left behind is told apart from
// one in use, by this process or another.

#include <string>

namespace ravel {

class WorkCopyFolder
{
public:
    WorkCopyFolder() = default;
    // Removes the folder with everything in it.
    ~WorkCopyFolder();
    WorkCopyFolder(const WorkCopyFolder&) = delete;
    WorkCopyFolder& operator=(const WorkCopyFolder&) = delete;

    // False with error when no folder can be made.
    bool make(std::string& error);
    const std::string& path() const { return m_path; }

    // Removes such folders of this user that no process holds: what a run that
    // was killed left. Links are removed as links, never followed. Returns how
    // many folders went.
    static int removeLeftovers();

private:
    int m_fd = -1;
    std::string m_path;
};

} // namespace ravel
