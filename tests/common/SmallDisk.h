#pragma once

#include <QString>

// A folder on a file system of a few kilobytes, mounted in a mount namespace
// of the test process's own: a write there fails with ENOSPC as on a full
// disk, and nothing outside the process sees the mount. Needs root (the
// right to mount); call before any thread starts (before QApplication).
class SmallDisk
{
public:
    // The folder, or "" when this process may not mount one (the test then skips).
    static QString mount();
    // The folder mount() made, "" before or without it.
    static QString folder();
    // A folder mount() made beside it on a file system with no room at all:
    // even a folder made inside it fails with ENOSPC. "" as folder().
    static QString fullFolder();
};
