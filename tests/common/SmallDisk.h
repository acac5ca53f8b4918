#pragma once

#include <QString>

// A folder on a file system of a few kilobytes, mounted in a mount namespace
// of the test process's own: a write there fails with ENOSPC as on a full
// disk, and nothing outside the process sees the mount. Without root, the
// process first becomes root of a user namespace of its own, as the kernel
// allows unprivileged users, and keeps no capability after mounting. Call
// before any thread starts (before QApplication): a process of several
// threads cannot enter a user namespace.
class SmallDisk
{
public:
    // Why the rows that need one skip where mount() gives none.
    static constexpr const char* kUnavailable =
        "This process may not mount a small disk (it needs root or unprivileged user namespaces).";

    // The folder, or "" when this process may not mount one (the rows then skip).
    static QString mount();
    // Mounts another such file system at folder, in the namespace mount()
    // made: a mount inside a folder the code under test removes. False
    // before mount() or when it cannot.
    static bool mountAt(const QString& folder);
    // Takes a mount of mountAt off again.
    static void unmountAt(const QString& folder);
    // The folder mount() made, "" before or without it.
    static QString folder();
    // A folder mount() made beside it on a file system with no room at all:
    // even a folder made inside it fails with ENOSPC. "" as folder().
    static QString fullFolder();
};
