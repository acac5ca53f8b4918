#pragma once

#include <string>

namespace ravel {

// Removes a folder and what it holds without following any symbolic link: a
// link, at the top as well as inside, is removed itself and what it points to
// stays untouched. A folder of another file system (a mount) is left as it is,
// and so are folders nested deeper than a bound (every level holds a handle).
// Folders are reached through handles only: nothing done to a path above one
// that is open sends the removal elsewhere.
class FolderRemoval
{
public:
    // True when nothing is left at path (also when nothing was there). Links
    // above its last part are the computer's own layout and are followed.
    static bool removeTree(const std::string& path);
    // The same for the entry name inside the open folder parent.
    static bool removeTreeAt(int parent, const std::string& name);
    // Everything inside the open folder; the folder itself stays. True when
    // nothing is left in it.
    static bool emptyFolderAt(int folder);
};

} // namespace ravel
