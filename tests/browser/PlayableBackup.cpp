/*
 * Writes one app's backup and scans it. writeBackup builds the app's chat store in a temporary
 * work folder and opens a BackupWriter on the target folder. It adds a one-to-one chat with a
 * video and, where the store supports them, a voice note, copying their bytes into the backup.
 * Only after the store is finished are its databases copied in and the backup closed. load scans
 * only when writing succeeded, and results() exposes what the scan recorded.
 */
#include "PlayableBackup.h"

#include "ChatBackupFixture.h"
#include "ChatStoreWriter.h"
#include "QChatAppCategory.h"
#include "ScannedBackup.h"

#include <QTemporaryDir>

#include <memory>
#include <tuple>

namespace {

using ravel::fixtures::ChatStoreWriter;

// Any app not listed falls back to the WhatsApp bundle id.
const char* bundleOf(Wat_Ui::RecoveryAppType app)
{
    switch (app) {
    case Wat_Ui::WhatsAppBusiness: return "net.whatsapp.WhatsAppSMB";
    case Wat_Ui::Kik: return "com.kik.chat";
    case Wat_Ui::Line: return "jp.naver.line";
    case Wat_Ui::Viber: return "com.viber";
    default: return "net.whatsapp.WhatsApp";
    }
}

// The partner's id in the app's own form: a LINE user id, else a phone number.
std::string partnerId(Wat_Ui::RecoveryAppType app)
{
    return app == Wat_Ui::Line ? "u5e6f708192a3b4c5d6e7f8091a2b3c4d" : "4915112340077";
}

bool writeBackup(Wat_Ui::RecoveryAppType app, const QString& folder, const std::string& clip,
                 const std::string& sound, QString& error)
{
    QTemporaryDir work;
    auto writer = ChatStoreWriter::create(chatDataCategoryOf(app), work.path().toStdString());
    ravel::BackupWriter backup;
    bool ok = work.isValid() && writer && backup.open(folder.toStdString(), ChatBackupFixture::device());
    // Each of the temporary folder, the store writer and the opened backup is required before
    // anything is written.
    if (!ok) {
        error = "the backup was not begun";
        return false;
    }
    backup.addApplication({bundleOf(app), "1.0", "/var/containers/Bundle/Application/Clips"});
    const ChatStoreWriter::Person partner{partnerId(app), PlayableBackup::kChat};
    const std::int64_t chat = writer->addOneToOne(partner);
    int minute = 0;
    // Each entry pairs a message kind with its file name and a pointer to the caller's bytes.
    for (const auto& [kind, name, bytes] : {std::tuple(ChatStoreWriter::Kind::Video, "clip.mp4", &clip),
                                            std::tuple(ChatStoreWriter::Kind::Voice, "voice.opus", &sound)}) {
        // Kinds the app's store lacks are skipped, so the voice note exists only for apps whose
        // writer supports it.
        if (!writer->supports(kind))
            continue;
        ChatStoreWriter::Message message;
        message.chat = chat;
        message.from = &partner;
        // The video is dated 20:01 and the voice note 20:02.
        message.date = ChatStoreWriter::utc(2024, 4, 2, 20, ++minute);
        message.kind = kind;
        message.fileName = name;
        // The recorded size is taken from the actual bytes, so the store and the file added below
        // agree.
        message.fileSize = static_cast<std::int64_t>(bytes->size());
        message.seconds = 2;
        const ravel::fixtures::AppFile file = writer->addMessage(message);
        // Once ok is false, no further file is added to the backup, though the message is still
        // added to the store.
        ok = ok && !file.isEmpty() && backup.addFile(file.domain, file.relativePath, *bytes);
    }
    // The store is finished before its databases are read, so the copies put into the backup are
    // complete.
    ok = ok && writer->finish();
    for (const auto& database : writer->databases())
        ok = ok && backup.addFileFromPath(database.first.domain, database.first.relativePath, database.second);
    ok = ok && backup.finish();
    // The reason comes from the backup writer even when the failure happened on the store side.
    if (!ok)
        error = "the backup was not written: " + QString::fromStdString(backup.errorText());
    return ok;
}

} // namespace

PlayableBackup::PlayableBackup() = default;

PlayableBackup::~PlayableBackup() { m_nodes.clear(); }

bool PlayableBackup::load(Wat_Ui::RecoveryAppType app, const QString& folder, const std::string& clip,
                          const std::string& sound, QString& error)
{
    // No scan runs after a failed write, and error keeps the write's reason.
    return writeBackup(app, folder, clip, sound, error) && ScannedBackup::scanFor(m_scan, app, folder, error);
}

const QList<ParseRecorder::Result>& PlayableBackup::results() const { return m_nodes.results; }
