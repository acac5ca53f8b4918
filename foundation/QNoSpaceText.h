#pragma once

#include <QCoreApplication>
#include <QString>

// The reason a page gives for a run that found the disk of a folder full:
// one text for the restore, transfer, backup and export pages alike.
class QNoSpaceText
{
    Q_DECLARE_TR_FUNCTIONS(QNoSpaceText)

public:
    QNoSpaceText() = delete;

    // Rich text, as the pages show their reasons, naming folder as the user
    // finds it in a file manager: the system's separators, the home folder
    // written out, and every character as it is (escaped: names in the path
    // come from devices and backups too). A long name gets invisible places
    // to break, so that it wraps.
    static QString issue(const QString& folder);
};
