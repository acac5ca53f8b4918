#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// The update check. It reads the update feed named by the settings
// ("sc_update_feed_url"), an RSS appcast over HTTPS whose items each carry a
// <version> and a <link> to the download page:
//   <rss><channel><item><title>…</title><version>1.2.0</version>
//        <link>https://…</link></item>…</channel></rss>
// and compares the highest version with this build's. A check the user asks
// for always ends in a message box: a newer version (with a button that opens
// its link), up to date, or could not check. The automatic check, while on,
// reads the feed at most once a day and speaks only when there is a newer
// version. Certificates are always verified; a feed or link that is not
// HTTPS is not used. PARLOWE_AUTO_UPDATE=0 switches automatic checks off for
// the process (the tests do).
class SUUpdater : public QObject
{
    Q_OBJECT

public:
    enum CheckResult { NewVersion = 0, UpToDate = 1, CouldNotCheck = 2 };
    Q_ENUM(CheckResult)

    static SUUpdater* sharedUpdater();
    static void releaseUpdater();

    void checkForUpdates();
    void setAutomaticallyChecksForUpdates(bool on);
    bool automaticallyChecksForUpdates() const;
    // A feed request is under way.
    bool isChecking() const;

    // Dotted versions compared number by number; a missing number counts as 0.
    static int compareVersions(const QString& left, const QString& right);

signals:
    void emitAutomaticChecksChanged(bool on);
    void emitCheckFinished(SUUpdater::CheckResult result);

private:
    explicit SUUpdater(QObject* parent = nullptr);

    void startCheck(bool userStarted);
    void onReplyFinished(QNetworkReply* reply, bool userStarted);
    void tellUser(CheckResult result, const QString& version, const QString& link);
    bool isAutomaticCheckDue() const;

    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    bool m_automatic = false;

    static SUUpdater* s_updater;
};
