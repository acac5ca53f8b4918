/*
 * Implements blocking HTTP calls on top of libcurl. Each public call builds a Request, which
 * checks the address with isAllowedUrl, creates a handle and sets the shared options: HTTP and
 * HTTPS only, certificate and host checks, time-outs, a size cap, the body sink and an optional
 * cancel hook. The call then adds its headers and method and calls perform, which follows
 * redirects itself so that every new address is checked too. Bytes arrive in an Answer through
 * WriteStringCallback, which refuses anything past the limit. setupHttp and cleanupHttp guard
 * libcurl's global state with a mutex and a flag.
 */
#include "QNetworkRequestClass.h"

#include <QByteArray>
#include <QHostAddress>
#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

const char* const kUserAgent =
    "User-Agent: Mozilla/5.0 (Macintosh; Intel Mac OS X x.y; rv:42.0) Gecko/20100101 Firefox/42.0";

// Together these make repeated setup calls do nothing and let cleanup run only after a setup.
std::mutex setupMutex;
bool setupDone = false;

// The deleters let unique_ptr release the handle, header list and form on every return path.
struct HandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

using Handle = std::unique_ptr<CURL, HandleDeleter>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// The body of an answer, refused beyond its limit.
struct Answer {
    QByteArray body;
    // Compared in WriteStringCallback against the bytes received so far plus the next chunk.
    long long limit = 0;
};

// One request's options and the rules every request shares.
class Request
{
public:
    // When the address is refused or curl_easy_init fails, the handle stays null: callers test
    // handle(), and perform() returns empty text.
    Request(const QString& url, long totalSeconds, const std::atomic<bool>* cancel,
            long long answerLimit = QNetworkRequestClass::kAnswerLimit)
        : m_url(url.toUtf8())
    {
        m_answer.limit = answerLimit;
        if (!QNetworkRequestClass::isAllowedUrl(QUrl(url, QUrl::StrictMode)))
            return;
        m_handle.reset(curl_easy_init());
        if (!m_handle)
            return;
        CURL* h = m_handle.get();
        curl_easy_setopt(h, CURLOPT_URL, m_url.constData());
        // Limits transfers, redirects included, to HTTP and HTTPS.
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are followed by perform(), which checks every address.
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        // Stops a transfer whose announced size is over the limit; the write callback also caps
        // the bytes actually received.
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(answerLimit));
        curl_easy_setopt(h, CURLOPT_TIMEOUT, totalSeconds);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
        // Keeps libcurl from using signals for its time-outs, which is required when requests run
        // on several threads.
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &QNetworkRequestClass::WriteStringCallback);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &m_answer);
        // The progress hook is installed only with a flag, and NOPROGRESS must be 0 for libcurl to
        // call it.
        if (cancel) {
            curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &QNetworkRequestClass::ProgressStringCallback);
            // libcurl takes a plain void pointer; the callback only reads the flag.
            curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
        }
    }

    CURL* handle() const { return m_handle.get(); }

    // Header order is the user agent, the Accept line, the optional last line, then the caller's
    // extra lines.
    void setHeaders(const char* accept, const QStringList& extra, const char* last = nullptr)
    {
        curl_slist* list = curl_slist_append(nullptr, kUserAgent);
        list = curl_slist_append(list, accept);
        if (last)
            list = curl_slist_append(list, last);
        for (const QString& line : extra)
            list = curl_slist_append(list, line.toUtf8().constData());
        // libcurl keeps using the list during perform without copying it, so the list is owned
        // here for the request's lifetime.
        m_headers.reset(list);
        curl_easy_setopt(handle(), CURLOPT_HTTPHEADER, list);
    }

    // Example: a 302 with a Location header to an allowed HTTPS address sets the new URL, switches
    // to GET and loops; a 200 returns the body; a 404 returns empty text.
    QString perform()
    {
        if (!m_handle)
            return QString();
        for (int redirects = 0;; ++redirects) {
            // Cleared on every round so that a redirect page's body never ends up in the result.
            m_answer.body.clear();
            if (curl_easy_perform(handle()) != CURLE_OK)
                return QString();
            long status = 0;
            if (curl_easy_getinfo(handle(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status >= 400)
                return QString();
            char* location = nullptr;
            curl_easy_getinfo(handle(), CURLINFO_REDIRECT_URL, &location);
            // A 3xx answer without a redirect address is returned as an ordinary body.
            if (status < 300 || status >= 400 || !location)
                return QString::fromUtf8(m_answer.body);
            // The counter starts at 0, so five redirects are followed and the sixth is refused.
            if (redirects >= QNetworkRequestClass::kMaxRedirects
                || !QNetworkRequestClass::isAllowedUrl(QUrl(QString::fromUtf8(location), QUrl::StrictMode)))
                return QString();
            // The address is copied before the next perform because the string from getinfo
            // belongs to the handle and is only valid until then.
            m_url = location;
            curl_easy_setopt(handle(), CURLOPT_URL, m_url.constData());
            // As browsers do: 307 and 308 repeat the request, the others fetch the new address.
            if (status != 307 && status != 308)
                curl_easy_setopt(handle(), CURLOPT_HTTPGET, 1L);
        }
    }

private:
    Handle m_handle;
    QByteArray m_url;
    Answer m_answer;
    HeaderList m_headers;
};

} // namespace

QString QNetworkRequestClass::PostHttpGa(const QString& url, const QString& json, const std::atomic<bool>* cancel)
{
    // Analytics gets the smaller answer limit and 120 seconds in all.
    Request request(url, 120, cancel, kAnalyticsAnswerLimit);
    if (!request.handle())
        return QString();
    // POSTFIELDS does not copy the data, so body must outlive perform().
    const QByteArray body = json.toUtf8();
    request.setHeaders("Accept: application/json", {}, "Content-Type: application/json");
    curl_easy_setopt(request.handle(), CURLOPT_POST, 1L);
    curl_easy_setopt(request.handle(), CURLOPT_POSTFIELDS, body.constData());
    // The size is given explicitly rather than left for libcurl to measure with strlen.
    curl_easy_setopt(request.handle(), CURLOPT_POSTFIELDSIZE, long(body.size()));
    return request.perform();
}

QString QNetworkRequestClass::GetHttp(const QString& url)
{
    // No extra headers and no cancel flag.
    return GetHttp(url, {}, nullptr);
}

QString QNetworkRequestClass::GetHttp(const QString& url, const QStringList& headers, const std::atomic<bool>* cancel)
{
    Request request(url, 60, cancel);
    if (!request.handle())
        return QString();
    request.setHeaders("Accept: */*", headers);
    curl_easy_setopt(request.handle(), CURLOPT_HTTPGET, 1L);
    return request.perform();
}

QString QNetworkRequestClass::PostHttp(const QString& url, const QStringList& headers)
{
    Request request(url, 60, nullptr);
    if (!request.handle())
        return QString();
    request.setHeaders("Accept: */*", headers);
    curl_easy_setopt(request.handle(), CURLOPT_POST, 1L);
    // A POST with an empty body and an explicit length of 0.
    curl_easy_setopt(request.handle(), CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(request.handle(), CURLOPT_POSTFIELDSIZE, 0L);
    return request.perform();
}

QString QNetworkRequestClass::PostFeedback(const feedbackInfo& info)
{
    Request request(info.url, 120, nullptr);
    if (!request.handle())
        return QString();
    request.setHeaders("Accept: */*", {}, "Connection: keep-alive");

    std::unique_ptr<curl_mime, MimeDeleter> form(curl_mime_init(request.handle()));
    // curl_mime_data copies its bytes, so the temporary UTF-8 buffer may go away right after the
    // call.
    const auto addField = [&form](const char* name, const QString& value) {
        curl_mimepart* part = curl_mime_addpart(form.get());
        curl_mime_name(part, name);
        curl_mime_data(part, value.toUtf8().constData(), CURL_ZERO_TERMINATED);
    };
    addField("pid", info.pid);
    addField("did", info.did);
    addField("feedback_type", info.feedbackType);
    addField("content", info.content);
    addField("email", info.email);
    addField("sign", info.sign);
    addField("type_key", info.typeKey);
    addField("version", info.version);
    for (const QString& image : info.images) {
        curl_mimepart* part = curl_mime_addpart(form.get());
        // Every image is sent as its own part under the same field name.
        curl_mime_name(part, "images[]");
        curl_mime_filedata(part, image.toUtf8().constData());
    }
    curl_easy_setopt(request.handle(), CURLOPT_MIMEPOST, form.get());
    return request.perform();
}

bool QNetworkRequestClass::isAllowedUrl(const QUrl& url)
{
    // An invalid URL, or one without a host, is refused before its scheme is even looked at.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    const QString host = url.host();
    return url.scheme() == QLatin1String("http")
           && (host == QLatin1String("localhost") || QHostAddress(host).isLoopback());
}

void QNetworkRequestClass::setupHttp()
{
    std::lock_guard<std::mutex> lock(setupMutex);
    if (setupDone)
        return;
    curl_global_init(CURL_GLOBAL_ALL);
    setupDone = true;
}

void QNetworkRequestClass::cleanupHttp()
{
    std::lock_guard<std::mutex> lock(setupMutex);
    if (!setupDone)
        return;
    curl_global_cleanup();
    setupDone = false;
}

size_t QNetworkRequestClass::WriteStringCallback(char* data, size_t size, size_t count, void* buffer)
{
    // libcurl hands over size times count bytes, and the return value must match that figure for
    // the transfer to go on.
    const size_t bytes = size * count;
    auto* answer = static_cast<Answer*>(buffer);
    // Anything but the count handed in ends the transfer with a write error.
    if (answer->body.size() + (long long)bytes > answer->limit)
        return 0;
    answer->body.append(data, int(bytes));
    return bytes;
}

int QNetworkRequestClass::ProgressStringCallback(void* cancel, long long, long long, long long, long long)
{
    const auto* flag = static_cast<const std::atomic<bool>*>(cancel);
    // A nonzero return aborts the transfer, so a set flag ends the request with an error and
    // perform returns empty text.
    return flag && flag->load() ? -1 : 0;
}
