#pragma once

// The processes a test started, and theirs (the media worker's servers and
// their jobs), read from /proc.

#include <QDir>
#include <QFile>
#include <QStringList>

#include <sys/types.h>

#include <vector>

// The live processes whose parent is parent: a job ended but not yet
// collected by its server is none of them.
inline std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        // "PID (NAME) STATE PPID ...": the name may hold anything but ends at the last ')'.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(0) != "Z" && fields.at(1).toInt() == parent)
            children.push_back(pid);
    }
    return children;
}
