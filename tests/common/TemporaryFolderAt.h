#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Points $TMPDIR at a folder while it lives, then puts back what was there:
// the temporary folder a run copies into, made full for one run.
class TemporaryFolderAt
{
public:
    explicit TemporaryFolderAt(const QString& folder)
        : m_wasSet(qEnvironmentVariableIsSet("TMPDIR"))
        , m_before(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TemporaryFolderAt()
    {
        if (m_wasSet)
            qputenv("TMPDIR", m_before);
        else
            qunsetenv("TMPDIR");
    }
    TemporaryFolderAt(const TemporaryFolderAt&) = delete;
    TemporaryFolderAt& operator=(const TemporaryFolderAt&) = delete;

private:
    const bool m_wasSet;
    const QByteArray m_before;
};
