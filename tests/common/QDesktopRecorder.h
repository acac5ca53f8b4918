#pragma once

#include "QPlatformDesktop.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

// Stands in for the desktop while it lives: records what the program asks of
// the file manager, the link handlers and the window manager, opens nothing.
class QDesktopRecorder : public QPlatformDesktop
{
public:
    struct TopRequest
    {
        QPointer<QWidget> window;
        bool on;
    };

    QDesktopRecorder() { install(this); }
    ~QDesktopRecorder() override { install(nullptr); }

    bool showItem(const QString& path) override
    {
        shownItems.append(path);
        return fileManagerAnswers;
    }

    bool openUrl(const QUrl& url) override
    {
        openedUrls.append(url);
        return true;
    }

    void setStaysOnTop(QWidget& window, bool on) override { topRequests.append({&window, on}); }

    // Whether a file manager takes showItem; with false the caller falls back.
    bool fileManagerAnswers = true;
    QStringList shownItems;
    QList<QUrl> openedUrls;
    QList<TopRequest> topRequests;
};
