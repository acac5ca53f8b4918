/*
 * Checks an HTTPS feed for a build newer than this one and reports through a message box and
 * emitCheckFinished. startCheck sends a single request bounded in size and time. onReplyFinished
 * then picks the newest usable item with newestItem, compares it by compareVersions, and calls
 * tellUser when the user asked or a newer version exists. m_reply holds the request under way. The
 * settings' last-check stamp, written only after a successful automatic check, decides through
 * isAutomaticCheckDue when another automatic check may start.
 */
#include "SUUpdater.h"

#include "MMLog.h"
#include "QProductVersion.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QSafeXml.h"
#include "QTKBaseButton.h"
#include "QTKMessageBoxEx.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QVector>
#include <QXmlStreamReader>

// Built on first use by sharedUpdater with no parent; only releaseUpdater deletes it.
SUUpdater* SUUpdater::s_updater = nullptr;

namespace {

constexpr int kTransferTimeoutMs = 30000;
// The time-out above counts silence only; a feed that trickles on ends here.
constexpr int kWholeCheckMs = 120000;
// Property set on a reply aborted for its size, so onReplyFinished can tell that abort from a
// network error.
const char* const kTooLarge = "parloweFeedTooLarge";
constexpr qint64 kSecondsBetweenAutomaticChecks = 24 * 60 * 60;
// An appcast is small; a larger answer is not one.
constexpr qint64 kLargestFeed = 4 * 1024 * 1024;

struct FeedItem
{
    QString version;
    QUrl link;
};

bool isSecure(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// Digits in dot-separated groups: "1.2.0" passes, while "1.2.0-beta", "1..2" and an empty text do
// not.
bool isVersion(const QString& text)
{
    static const QRegularExpression dotted(QStringLiteral("^\\d+(\\.\\d+)*$"));
    return dotted.match(text).hasMatch();
}

// The feed's newest item with a version and an HTTPS link; false for a feed
// that does not parse or holds no such item.
bool newestItem(const QByteArray& feed, FeedItem& newest)
{
    if (!QSafeXml::isFreeOfDoctype(feed))
        return false;
    QXmlStreamReader xml(feed);
    bool found = false;
    FeedItem item;
    bool inItem = false;
    while (!xml.atEnd()) {
        xml.readNext();
        // Only a version or link inside an item is read; a link of the channel itself is skipped
        // because inItem is still false.
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("item")) {
                inItem = true;
                item = FeedItem();
            } else if (inItem && xml.name() == QLatin1String("version")) {
                item.version = xml.readElementText().trimmed();
            } else if (inItem && xml.name() == QLatin1String("link")) {
                item.link = QUrl(xml.readElementText().trimmed(), QUrl::StrictMode);
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("item")) {
            inItem = false;
            // An item counts once it is complete and only when it is strictly newer by number: of
            // 1.9 and 1.10, 1.10 wins; of two equal versions, the first one stays.
            if (isVersion(item.version) && isSecure(item.link)
                && (!found || SUUpdater::compareVersions(item.version, newest.version) > 0)) {
                newest = item;
                found = true;
            }
        }
    }
    // Malformed XML after good items still fails the whole feed.
    return found && !xml.hasError();
}

// Falls back to the built-in address when no settings are loaded.
QString feedUrl()
{
    const QProjectSetting* setting = QProjectSetting::current();
    return setting ? setting->m_updateFeedUrl : QLatin1String(QProjectSetting::kDefaultUpdateFeedUrl);
}

} // namespace

SUUpdater* SUUpdater::sharedUpdater()
{
    if (!s_updater)
        s_updater = new SUUpdater;
    return s_updater;
}

void SUUpdater::releaseUpdater()
{
    delete s_updater;
    s_updater = nullptr;
}

SUUpdater::SUUpdater(QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this))
{
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

// A part that is not a number reads as 0 through toULongLong; "1.2" and "1.2.0" compare equal, and
// "1.10" beats "1.9".
int SUUpdater::compareVersions(const QString& left, const QString& right)
{
    const QStringList a = left.split(QLatin1Char('.'));
    const QStringList b = right.split(QLatin1Char('.'));
    for (int i = 0; i < qMax(a.size(), b.size()); ++i) {
        const qulonglong x = i < a.size() ? a.at(i).toULongLong() : 0;
        const qulonglong y = i < b.size() ? b.at(i).toULongLong() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

void SUUpdater::checkForUpdates()
{
    startCheck(true);
}

void SUUpdater::setAutomaticallyChecksForUpdates(bool on)
{
    m_automatic = on;
    emit emitAutomaticChecksChanged(on);
    // Switching on starts a check at once only when the environment variable is not "0" and a day
    // has passed; switching off leaves a running check alone.
    if (on && qgetenv("PARLOWE_AUTO_UPDATE") != "0" && isAutomaticCheckDue())
        startCheck(false);
}

bool SUUpdater::automaticallyChecksForUpdates() const
{
    return m_automatic;
}

bool SUUpdater::isChecking() const
{
    return !m_reply.isNull();
}

bool SUUpdater::isAutomaticCheckDue() const
{
    const QProjectSetting* setting = QProjectSetting::current();
    if (!setting)
        return false;
    // An empty or unreadable stamp means a check is due. For example, last check at 10:00 and now
    // 09:59 the next day gives 86340 s, under 86400, so no check is due.
    const QDateTime last = QDateTime::fromString(setting->m_lastUpdateCheck, Qt::ISODate);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A stamp in the future (a clock put back) does not stop the checks.
    return !last.isValid() || last > now || last.secsTo(now) >= kSecondsBetweenAutomaticChecks;
}

void SUUpdater::startCheck(bool userStarted)
{
    // One check at a time; the user's question takes over an automatic one.
    if (m_reply) {
        if (!userStarted)
            return;
        // Disconnecting first keeps the abort's finished signal from reaching onReplyFinished,
        // which would otherwise report a failed check for the replaced request.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    const QUrl url(feedUrl(), QUrl::StrictMode);
    if (!isSecure(url)) {
        MMLog("[UI] Update feed is not an HTTPS address; no check");
        // Only a user-started check shows the box; the signal goes out either way and no stamp is
        // written.
        if (userStarted)
            tellUser(CouldNotCheck, QString(), QString());
        emit emitCheckFinished(CouldNotCheck);
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = m_network->get(request);
    m_reply = reply;
    // Bounded while it arrives, not after: an endless feed would fill the memory.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // total is -1 when the length is unknown, so received is checked too; a declared 5 MiB
        // body is stopped at the first progress report.
        if (received > kLargestFeed || total > kLargestFeed) {
            reply->setProperty(kTooLarge, true);
            reply->abort();
        }
    });
    // Caps the whole check at two minutes; the timer is tied to the reply, so it goes away with a
    // reply that is deleted first.
    QTimer::singleShot(kWholeCheckMs, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::finished, this, [this, reply, userStarted]() { onReplyFinished(reply, userStarted); });
}

void SUUpdater::onReplyFinished(QNetworkReply* reply, bool userStarted)
{
    // Deleted later, since this runs inside the reply's own finished signal.
    reply->deleteLater();
    // Cleared before the box below, so isChecking is false and a new check may start while the box
    // is open.
    m_reply.clear();
    FeedItem newest;
    CheckResult result = CouldNotCheck;
    // Tested before the error, because the size abort also leaves an error that would otherwise be
    // logged as a plain failure.
    if (reply->property(kTooLarge).toBool()) {
        MMLog("[UI] Update feed is larger than an appcast can be; not read");
    } else if (reply->error() != QNetworkReply::NoError) {
        MMLog("[UI] Update check failed: %s", reply->errorString().toUtf8().constData());
    } else if (reply->bytesAvailable() > kLargestFeed || !newestItem(reply->read(kLargestFeed + 1), newest)) {
        MMLog("[UI] Update feed holds no usable item");
    } else {
        // Only a strictly higher version counts as new; an equal or older one counts as up to
        // date.
        result = compareVersions(newest.version, QLatin1String(kProductBuildVersion)) > 0 ? NewVersion : UpToDate;
        MMLog("[UI] Update check: newest %s, this build %s", newest.version.toUtf8().constData(), kProductBuildVersion);
        // Only a successful automatic check writes the stamp, so after a failure or a user check
        // the automatic check stays due.
        if (!userStarted) {
            if (QProjectSetting* setting = QProjectSetting::current())
                setting->m_lastUpdateCheck = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        }
    }
    // An automatic check speaks only for a new version; its failures stay silent.
    if (userStarted || result == NewVersion)
        tellUser(result, newest.version, newest.link.toString());
    emit emitCheckFinished(result);
}

void SUUpdater::tellUser(CheckResult result, const QString& version, const QString& link)
{
    const QString product = QProjectConfig::getProjectConfig()->projectName();
    QTKMessageBoxEx box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("updateMessage"));
    switch (result) {
    case NewVersion:
        box.setMessageIcon(QTKMessageBox::Information);
        box.setMessage(tr("A new version of %1 is available: %2. You have version %3.")
                           .arg(product, version, QLatin1String(kProductBuildVersion)));
        box.showOKAndCancelButton();
        box.getButtonOK()->setText(tr("Download"));
        box.getButtonCancel()->setText(tr("Later"));
        break;
    case UpToDate:
        box.setMessageIcon(QTKMessageBox::Success);
        box.setMessage(tr("%1 %2 is the newest version available.").arg(product, QLatin1String(kProductBuildVersion)));
        box.setButtonStyle(QTKMessageBox::StyleOk);
        break;
    case CouldNotCheck:
        box.setMessageIcon(QTKMessageBox::Warning);
        box.setMessage(tr("Could not check for updates. Please check your network connection and try again later."));
        box.setButtonStyle(QTKMessageBox::StyleOk);
        break;
    }
    // Only the new-version case opens a link, and only when its OK button, relabelled Download, is
    // pressed.
    if (box.exec() == QMessageBox::Ok && result == NewVersion)
        QDesktopServices::openUrl(QUrl(link));
}
