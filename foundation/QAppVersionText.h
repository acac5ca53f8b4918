#pragma once

#include <QCoreApplication>
#include <QString>

// The reason the preview and the export give for an app's chat data that
// SQLite reads soundly but whose tables are not those this program reads:
// another version of the app, not damage, and not an empty backup.
class QAppVersionText
{
    Q_DECLARE_TR_FUNCTIONS(QAppVersionText)

public:
    QAppVersionText() = delete;

    // appName as the pages name the app ("WhatsApp Business").
    static QString issue(const QString& appName);
};
