#pragma once

#include <string>

namespace ravel {

// Removes a folder and what it holds without following any symbolic link: a
// link, at the top as well as inside, is removed itself and what it points to
// stays untouched. The library's staging and previous folders sit beside the
// user's backups and device data, where a planted link must never cost data.
class FolderRemoval
{
public:
    // True when nothing is left at path (also when nothing was there).
    static bool removeTree(const std::string& path);
    // The same for the entry name inside the open folder parent, reached through
    // that handle only: nothing done to the path of parent sends it elsewhere.
    static bool removeTreeAt(int parent, const std::string& name);
};

} // namespace ravel
