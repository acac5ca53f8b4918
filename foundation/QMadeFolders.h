#pragma once

#include <QString>

#include <sys/types.h>

#include <vector>

// The folders one run (an export, a device backup) made, each held open from
// the moment the run's own mkdir made it. A failed run takes them back through
// these handles: never by a path walked again, never through a link, never a
// folder that was there before. Where other users may rename entries (a shared
// folder without the sticky bit) nothing they swap in is emptied or removed.
class QMadeFolders
{
public:
    QMadeFolders() = default;
    // Closes the handles; the folders stay.
    ~QMadeFolders();
    QMadeFolders(const QMadeFolders&) = delete;
    QMadeFolders& operator=(const QMadeFolders&) = delete;

    // Makes path and each missing folder above it (0700), every one inside the
    // folder held above it, and holds the folder at path, also one that was
    // there before. Folders above path that were there are taken as they are
    // (links of the user's own layout too), and so is path itself with
    // pathMayBeLink (a folder the user chose); otherwise it, like every folder
    // made, is never a link. False, with error(), when a part cannot be made or opened.
    bool makePath(const QString& path, bool pathMayBeLink = false);
    // Makes a new folder inside the held one: name, else the first free
    // "name(n)", the name fitted to the file system; it is held from then on.
    // Its name, or empty when none could be made.
    QString makeUnique(const QString& name);
    // Makes the folder name inside the held one, or takes the real folder of
    // that name that is there (not counted as made), and holds it.
    bool makeChild(const QString& name);

    // The innermost folder held; -1 when none is.
    int folder() const { return m_folders.empty() ? -1 : m_folders.back().fd; }
    // Its path, absolute and normalised.
    QString path() const { return m_path; }
    // Why the last step failed; 0 when it did not.
    int error() const { return m_error; }
    // Whether the innermost folder held is one this run made.
    bool madeFolder() const { return !m_folders.empty() && m_folders.back().made; }
    // Whether removeMade took the innermost folder back.
    bool takenBack() const { return m_takenBack; }

    // Deletes everything inside the innermost folder through its handle: a link
    // is removed and never followed, a folder of another file system left
    // alone. True when nothing is left.
    bool clearContents() const;
    // Takes back the folders this run made, deepest first, each only when empty
    // and only while the entry in the folder above is still the one made.
    void removeMade();

    // Removes the empty folder name inside parent only while that entry is
    // still the folder of device and inode, never a link or a folder swapped in.
    static bool removeIfSame(int parent, const QString& name, dev_t device, ino_t inode);

private:
    struct Held
    {
        int fd = -1;
        // The folder above, as it was held when this one was made; -1 for the first.
        int parent = -1;
        QString name;
        bool made = false;
        dev_t device = 0;
        ino_t inode = 0;
    };

    // Holds name of the innermost folder (made says whether mkdirat made it just now).
    bool hold(int parent, const QString& name, bool made);
    bool fail(int error);

    std::vector<Held> m_folders;
    QString m_path;
    int m_error = 0;
    bool m_takenBack = false;
};
