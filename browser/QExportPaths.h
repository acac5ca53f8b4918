#pragma once

#include <QString>

#include <memory>

class QMadeFolders;

// Names and paths of one export folder. Names from a backup become single
// folder entries, and every path is checked to lie inside the folder before
// anything is written there.
class QExportPaths
{
public:
    // One folder or file name from a backup, by the one rule of every export
    // name: path separators, control characters and the others a file name
    // cannot hold ("?" ":" ...) become "_"; a name that is empty, "." or ".."
    // afterwards becomes fallback; a long name is shortened to fit the disk.
    static QString safeName(const QString& name, const QString& fallback);

    // Makes the folder of a new export: exportRoot/<backup name>/<app name>, the
    // backup name made safe ("NewDirectory" when nothing is left) and given "(n)"
    // when taken, a relative exportRoot taken from the current folder, the root
    // made too when it is not there. Each folder is held from the moment it is
    // made: the export works in it by these handles alone, and a failed one takes
    // back what it made. Null, with error set, when it could not be made; nothing
    // made is left then.
    static std::shared_ptr<QMadeFolders> makeExportFolder(const QString& exportRoot, const QString& backupName,
                                                          int app, int& error);

    // A relative exportFolder is taken from the current folder.
    explicit QExportPaths(const QString& exportFolder);

    // The export folder, absolute and normalised, without a trailing "/".
    QString folder() const { return m_folder; }
    // Whether path names an entry strictly inside the export folder, with every
    // existing folder on the way a real folder, never a link.
    bool contains(const QString& path) const;

private:
    QString m_folder;
    QString m_canonical;
};
