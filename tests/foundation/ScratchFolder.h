#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A test's private folder, with helpers that put fixture files in it and read
// results back. Names may be relative to the folder or absolute.
class ScratchFolder
{
public:
    QString path(const QString& name = QString()) const
    {
        return name.isEmpty() ? m_dir.path() : QDir(m_dir.path()).filePath(name);
    }

    // Writes the file, replacing it, and returns its full path; empty when it cannot be written.
    QString write(const QString& name, const QByteArray& content) const
    {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            return QString();
        return file.fileName();
    }

    QByteArray read(const QString& name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
};
