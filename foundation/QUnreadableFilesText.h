#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// The words a restore gives for a backup that lacks files its chats name (a
// photo missing, cut short or no regular file): the same fact the preview and
// the export tell, with the files' names.
class QUnreadableFilesText
{
    Q_DECLARE_TR_FUNCTIONS(QUnreadableFilesText)

public:
    QUnreadableFilesText() = delete;

    // Rich text: names a few of the files, then how many more there are.
    static QString issue(const QStringList& names);
};
