/*
 * Drives one scan through two workers that it owns: with a password a QBackupDecryptObject copies
 * the backup decrypted into tempPath, and onDecryptFinish starts the QDataParserObject on that
 * copy; without one the parser reads the backup itself. The parser's finish collects its results
 * into the flags that openFailed reads, and emits emitScanFinish. Progress is joined into one
 * percentage: decryption fills 0 to 20 and the parse 20 to 100, or the parse alone fills 0 to 100.
 */
#include "QScanManager.h"

#include "MMLog.h"
#include "QBackupDecryptObject.h"
#include "QChatAppCategory.h"
#include "QDataParserObject.h"
#include "QTKProjectPath.h"

#include <QFileInfo>

namespace {

// With decryption the decryption fills this share of the scan's percentage and the parse the rest.
constexpr float kDecryptShare = 20.0f;
constexpr float kWholeScan = 100.0f;

} // namespace

QScanManager::QScanManager(QObject* parent)
    : QObject(parent)
{
    // The workers have no QObject parent; the destructor deletes them.
    InitDecryptObject();
    InitScanFileObject();
}

QScanManager::~QScanManager()
{
    delete m_decrypt;
    delete m_parser;
}

void QScanManager::InitDecryptObject()
{
    m_decrypt = new QBackupDecryptObject();
    // The workers' signals come on this thread, only while their run is current.
    connect(m_decrypt, &QBackupDecryptObject::emitDecryptFinish, this, &QScanManager::onDecryptFinish);
    connect(m_decrypt, &QBackupDecryptObject::emitDecryptProgress, this, &QScanManager::onDecryptProgress);
}

void QScanManager::InitScanFileObject()
{
    m_parser = new QDataParserObject();
    connect(m_parser, &QDataParserObject::emitParserFinish, this, &QScanManager::onParserFinish);
    connect(m_parser, &QDataParserObject::emitParserProgress, this, &QScanManager::onParserProgress);
    connect(m_parser, &QDataParserObject::emitReadProgress, this, &QScanManager::onReadProgress);
}

void QScanManager::stopWorkers()
{
    // Both stop silently: nothing of their runs reaches this manager any more.
    m_decrypt->stopDecrypt();
    m_parser->stopParser();
}

bool QScanManager::startScan(Wat_Ui::RecoveryAppTypes app, QString backupPath, QString tempPath, QString password,
                             Wat_Ui::RecoveryTypes categories, bool fullDetail)
{
    // Stopping comes before any flag is reset, so late signals of the old runs cannot write into
    // the new scan's state.
    stopWorkers();
    // Cleared before the early return, so fullFolder after a missing path does not consult the
    // decrypter.
    m_decrypted = false;
    // Normalized in place, before both the existence check and m_backupPath.
    QTKProjectPath::formatPath(backupPath);
    const QByteArray backupText = backupPath.toUtf8();
    if (!QFileInfo::exists(backupPath)) {
        MMLog("[UI] StartScan Failed:backup path[%s] does not exist.", backupText.constData());
        return false;
    }
    m_app = app;
    m_backupPath = backupPath;
    m_categories = categories;
    m_fullDetail = fullDetail;
    m_decryptPath.clear();
    m_decryptionFailed = false;
    m_backupDamaged = false;
    m_appVersionUnknown = false;
    m_statusMessagesLeftOut = 0;
    m_parseFullFolder.clear();

    if (!password.isEmpty()) {
        m_decrypted = true;
        m_decryptPath = tempPath;
        QTKProjectPath::formatPath(m_decryptPath);
        const unsigned long long category = chatDataCategoryOf(app);
        MMLog("[UI] StartScan Param: backupPath[%s], decryptPath[%s], category[%llu], scanType[%d].",
              backupText.constData(), m_decryptPath.toUtf8().constData(), category, static_cast<int>(categories));
        // The parse does not start here: onDecryptFinish starts it once the copy is done.
        return m_decrypt->startDecrypt(m_backupPath, m_decryptPath, password, category);
    }
    MMLog("[UI] StartScan Param: backupPath[%s],scanType[%d].", backupText.constData(), static_cast<int>(categories));
    m_decrypted = false;
    return startParser(m_backupPath);
}

bool QScanManager::startParser(const QString& folder)
{
    // The parser gets the opposite of fullDetail.
    return m_parser->startParser(m_app, folder, m_categories, !m_fullDetail);
}

void QScanManager::stopScan()
{
    stopWorkers();
}

QDataParserObject* QScanManager::scanFileObject() const
{
    return m_parser;
}

bool QScanManager::decryptionFailed() const
{
    return m_decryptionFailed;
}

QString QScanManager::fullFolder() const
{
    const QString copy = m_decrypted ? m_decrypt->fullFolder() : QString();
    // A full disk found by the decryption takes precedence over one found by the parse.
    return !copy.isEmpty() ? copy : m_parseFullFolder;
}

void QScanManager::finish()
{
    emit emitScanFinish();
}

void QScanManager::onDecryptFinish(bool ok)
{
    MMLog("[UI] --------Decrypt end:%s--------", ok ? "true" : "false");
    m_decryptionFailed = !ok;
    // Only a successful decryption followed by a parse that starts leaves the scan running; every
    // other case ends it here.
    if (ok && startParser(m_decryptPath))
        return;
    // The copy left out files and holds no chat database to parse: it was among them.
    m_backupDamaged = ok && m_decrypt->leftOutFiles() > 0;
    finish();
}

void QScanManager::onDecryptProgress(int value)
{
    // Maps the decrypter's 0..kLibraryProgressMax onto 0..20: half of the maximum gives 10.
    emit emitScanPro(value * kDecryptShare / TK_ENGINE::kLibraryProgressMax);
}

void QScanManager::onParserFinish(bool ok)
{
    m_parseFullFolder = m_parser->fullFolder();
    m_appVersionUnknown = m_parser->foundUnknownVersion();
    m_statusMessagesLeftOut = m_parser->statusMessagesLeftOut();
    // Damaged only when no other reason explains the failure: a full disk or an unknown app
    // version comes first.
    m_backupDamaged = !ok && m_parseFullFolder.isEmpty() && !m_appVersionUnknown;
    finish();
}

void QScanManager::onParserProgress(int value) { emit emitScanPro(parsePercent(value)); }

void QScanManager::onReadProgress(int value) { emit emitReadPro(parsePercent(value)); }

float QScanManager::parsePercent(int value) const
{
    const float share = m_decrypted ? kWholeScan - kDecryptShare : kWholeScan;
    const float start = m_decrypted ? kDecryptShare : 0.0f;
    // Half of kLibraryProgressMax gives 20 + 0.5 × 80 = 60 after a decryption, or 50 without one.
    return start + value * share / TK_ENGINE::kLibraryProgressMax;
}
