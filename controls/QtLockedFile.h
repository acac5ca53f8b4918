#pragma once

#include <QFile>

namespace QtLP_Private {

// A file that carries a POSIX record lock over its whole length; the lock
// tells processes of one user which of them serves the single-instance channel.
class QtLockedFile : public QFile
{
public:
    enum LockMode { NoLock = 0, ReadLock = 1, WriteLock = 2 };

    QtLockedFile();
    explicit QtLockedFile(const QString& name);
    ~QtLockedFile() override;

    bool open(OpenMode mode) override;

    bool lock(LockMode mode, bool block = true);
    bool unlock();
    bool isLocked() const;
    LockMode lockMode() const;

private:
    LockMode m_lockMode = NoLock;
};

} // namespace QtLP_Private
