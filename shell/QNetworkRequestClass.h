#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

class QUrl;

// A small blocking HTTP client over libcurl: each request makes its own
// handle, runs on the calling thread and returns the body, or empty text on
// any failure (transport error, time-out, cancel, status 400 or above, an
// answer over the call's limit, an address isAllowedUrl refuses).
// Server certificates and host names are always verified; a redirect is
// followed only to an allowed address, at most kMaxRedirects times.
class QNetworkRequestClass
{
public:
    static constexpr int kMaxRedirects = 5;
    // The most an answer may hold: the analytics hit needs only a few kB.
    static constexpr long long kAnswerLimit = 1024 * 1024;
    static constexpr long long kAnalyticsAnswerLimit = 64 * 1024;

    // HTTPS, or plain HTTP to a loopback address (a local test server): no
    // request, redirect or identifier goes out in clear.
    static bool isAllowedUrl(const QUrl& url);

    // The form of the feedback upload.
    struct feedbackInfo {
        QString url;
        QString pid;
        QString did;
        QString feedbackType;
        QString content;
        QString email;
        QString sign;
        QString typeKey;
        QString version;
        QStringList images;
    };

    virtual ~QNetworkRequestClass() = default;

    // The analytics hit; a set cancel flag aborts it, so a sender can stop.
    QString PostHttpGa(const QString& url, const QString& json, const std::atomic<bool>* cancel = nullptr);
    QString GetHttp(const QString& url);
    QString GetHttp(const QString& url, const QStringList& headers, const std::atomic<bool>* cancel);
    QString PostHttp(const QString& url, const QStringList& headers);
    QString PostFeedback(const feedbackInfo& info);

    // Process-wide libcurl set-up; the first call does it, later ones nothing.
    static void setupHttp();
    static void cleanupHttp();
    // Whether the system's ping reaches a public host (waits up to 30 s).
    static bool hasNetwork();

    static size_t WriteStringCallback(char* data, size_t size, size_t count, void* buffer);
    static int ProgressStringCallback(void* cancel, long long, long long, long long, long long);
};
