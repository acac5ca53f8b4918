#pragma once

#include <string>

namespace ravel {

// The library's own folder for work files: a fresh name (mkdtemp) inside the
// folder the caller names, open to this user only. The caller's folder often
// lies in the shared temporary folder under a fixed name, so it is used only
// when it is a real folder of this user; a link or a folder of someone else
// there is passed over for the temporary folder itself.
class WorkFolder
{
public:
    ~WorkFolder();

    bool make(const std::string& base);
    const std::string& path() const { return m_path; }

private:
    static bool isOwnFolder(const std::string& path);
    static bool makeBase(const std::string& base);

    std::string m_base;
    std::string m_path;
};

} // namespace ravel
