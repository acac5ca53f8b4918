/*
 * Writes small chat backups and builds backup preview pages over them. fillChats puts four chats
 * into the chat store, each with one text message and one picture message. writeGalleryBackup
 * writes that store unencrypted together with matching media files; writeDamagedBackup writes it
 * encrypted and then empties its files. PreviewPage writes or takes a backup folder, attaches a
 * preview widget to it, starts the scan and waits for it to finish, or stops at an earlier stage
 * chosen by its flags. createPreviewPage maps each page name to one set of flags.
 */
#include "EventWait.h"
#include "PreviewGallery.h"

#include "QNoSpaceText.h"
#include "QScanDataEmptyWgt.h"

#include "AppChoice.h"
#include "QBackupPreviewWgt.h"
#include "QDataParserObject.h"
#include "QScanManager.h"
#include "WhatsAppBackupWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

void fillChats(ravel::fixtures::ChatStorageBuilder& db)
{
    using Builder = ravel::fixtures::ChatStorageBuilder;
    const char* const names[] = {"Anna Berg", "Family", "Jonas", "Trip to Porto"};
    int minute = 0;
    for (const char* name : names) {
        // The chat id and both message times follow minute. The first chat gets id suffix 0, its
        // text in hour 9 at minute 0, and its picture in hour 10 at minute 1 with path
        // Media/1.jpg. The last chat's picture lands at minute 4 with Media/4.jpg.
        const auto chat = db.addChat(std::string("49151") + std::to_string(minute) + "@s.whatsapp.net", name);
        Builder::Message message;
        message.date = Builder::appleTime(2024, 3, 5, 9, minute++);
        message.text = "See you soon";
        db.addMessage(chat, message);
        Builder::Message picture;
        picture.type = 1;
        picture.date = Builder::appleTime(2024, 3, 5, 10, minute);
        picture.mediaPath = "Media/" + std::to_string(minute) + ".jpg";
        db.addMessage(chat, picture);
    }
}

} // namespace

bool writeGalleryBackup(const QString& folder)
{
    std::map<std::string, std::string> media;
    // The keys Media/1.jpg to Media/4.jpg are the media paths fillChats gives its four pictures.
    for (int i = 1; i <= 4; ++i)
        media.emplace("Media/" + std::to_string(i) + ".jpg", "a picture");
    std::string error;
    // Passing a null encryption argument writes the backup without encryption.
    return WhatsAppBackupWriter::write(folder.toStdString(), &fillChats, media, nullptr, error);
}

namespace {

const char kDamagedPassword[] = "gallery";

// An encrypted backup whose files were cut short after it was made: its
// password is right, its decryption fails.
bool writeDamagedBackup(const QString& folder)
{
    ravel::BackupEncryption encryption;
    encryption.password = kDamagedPassword;
    encryption.passwordRounds = 1000;
    encryption.keyRounds = 10;
    std::string error;
    if (!WhatsAppBackupWriter::write(folder.toStdString(), &fillChats, {}, &encryption, error))
        return false;
    // Only files inside the top folder's subfolders are cut to zero length; files directly in the
    // top folder keep their content.
    for (const QFileInfo& bucket : QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QFileInfo& file : QDir(bucket.filePath()).entryInfoList(QDir::Files))
            QFile::resize(file.filePath(), 0);
    }
    return true;
}

} // namespace

namespace {

class PreviewPage : public QWidget
{
public:
    // scanning: the page as it looks before the first category of the backup has arrived.
    // given: a backup folder to show in place of the gallery's own small one.
    // damaged: a backup whose decryption fails after its password was taken.
    // reading: the given backup's first categories shown while its scan reads on.
    explicit PreviewPage(bool exportMode, bool scanning = false, const QString& given = QString(),
                         bool damaged = false, bool reading = false)
    {
        resize(1000, 680);
        // With no given folder, the backup is written under the page's own temporary folder. A
        // given folder is used as it is, and nothing is written to it.
        const QString folder = given.isEmpty() ? m_work.filePath(QStringLiteral("backup")) : given;
        const bool written = !given.isEmpty() || (damaged ? writeDamagedBackup(folder) : writeGalleryBackup(folder));
        if (!written) {
            auto* reason = new QLabel(QStringLiteral("The backup could not be written."), this);
            reason->move(20, 20);
            return;
        }
        m_preview = new QBackupPreviewWgt(this);
        m_app.attach(m_preview);
        m_preview->updateToChange();
        m_preview->setGeometry(rect());
        m_preview->showRecoveryModel(exportMode);
        // The spy is created before the scan starts, so a finish signal sent during startScan is
        // still counted.
        QSignalSpy finished(m_preview, &QBackupPreviewWgt::emitScanShown);
        m_preview->setBackupFileInfo(folder, 734003200);
        m_preview->StartScanSet(true);
        // Returns before startScan is called, leaving the preview in its waiting state.
        if (scanning) {
            m_preview->showWaitScanWgt(true);
            return;
        }
        QSignalSpy arrived(m_preview->scanManager()->scanFileObject(), &QDataParserObject::emitParserData);
        // If the scan cannot start here, the code falls through and tries the full scan below.
        if (reading && m_preview->startScan(folder, m_work.filePath(QStringLiteral("work")), QString())) {
            // A few chats in, well before the end.
            (void)EVENTUALLY(arrived.count() >= 20 || !finished.isEmpty());
            QCoreApplication::processEvents();
            return;
        }
        if (m_preview->startScan(folder, m_work.filePath(QStringLiteral("work")),
                                 damaged ? QString::fromLatin1(kDamagedPassword) : QString())) {
            // A large backup takes its time.
            finished.wait(given.isEmpty() ? EventWait::kDeadlineMs : 600000);
            QCoreApplication::processEvents();
        }
        if (exportMode && !damaged)
            m_preview->onCheckAppChange(true);
    }

    // The destructor body runs before the members are destroyed, so the preview is gone before
    // m_work removes its folder.
    ~PreviewPage() override { delete m_preview; }

private:
    QTemporaryDir m_work;
    AppChoice m_app{Wat_Ui::WhatsApp, 1};
    QBackupPreviewWgt* m_preview = nullptr;
};

} // namespace

QWidget* createPreviewPage(const QString& page)
{
    if (page == QLatin1String("preview"))
        return new PreviewPage(true);
    if (page == QLatin1String("preview-restore"))
        return new PreviewPage(false);
    if (page == QLatin1String("preview-scanning"))
        return new PreviewPage(false, true);
    // The backup in the folder PARLOWE_GALLERY_BACKUP names (bench_previewmemory
    // --make <folder> writes one of 200,000 messages).
    if (page == QLatin1String("preview-no-space-long")) {
        // What the preview shows when the temporary folder, under a long name, is full.
        auto* shown = new PreviewPage(false, true);
        if (auto* preview = shown->findChild<QBackupPreviewWgt*>()) {
            preview->showWaitScanWgt(false);
            preview->StartScanSet(false);
            preview->emptyView()->setWaiting(false);
            preview->emptyView()->showFailure(
                QNoSpaceText::issue(QStringLiteral("/media/mara/WhatsApp-exports-of-the-family-and-the-holidays-"
                                                   "2019-2024-kept-for-grandmother-Sofia-Marquez-de-la-Fuente/en")),
                Qt::RichText);
            preview->emptyView()->show();
            preview->emptyView()->raise();
        }
        return shown;
    }
    if (page == QLatin1String("preview-decryption-failed"))
        return new PreviewPage(true, false, QString(), true);
    if (page == QLatin1String("preview-folder"))
        return new PreviewPage(true, false, qEnvironmentVariable("PARLOWE_GALLERY_BACKUP"));
    if (page == QLatin1String("preview-folder-reading"))
        return new PreviewPage(true, false, qEnvironmentVariable("PARLOWE_GALLERY_BACKUP"), false, true);
    return nullptr;
}
