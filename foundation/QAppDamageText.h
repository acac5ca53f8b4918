#pragma once

#include <QCoreApplication>
#include <QString>

// The words every road (the preview, the export, the restore, the transfer)
// gives for an app's data in a backup that is damaged: the same damage is
// told the same way wherever it is found.
class QAppDamageText
{
    Q_DECLARE_TR_FUNCTIONS(QAppDamageText)

public:
    QAppDamageText() = delete;

    // appName as the pages name the app ("WhatsApp Business").
    static QString issue(const QString& appName);
};
