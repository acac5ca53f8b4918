#include "QScanManager.h"

#include "MMLog.h"
#include "QBackupDecryptObject.h"
#include "QChatAppCategory.h"
#include "QDataParserObject.h"
#include "QFileUtil.h"
#include "QTKProjectPath.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// With decryption the decryption fills this share of the scan's percentage and the parse the rest.
constexpr float kDecryptShare = 20.0f;
constexpr float kWholeScan = 100.0f;

} // namespace

QScanManager::QScanManager(QObject* parent)
    : QObject(parent)
{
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
    connect(m_decrypt, &QBackupDecryptObject::emitDecryptFinish, this, &QScanManager::onDecryptFinish,
            Qt::QueuedConnection);
    connect(m_decrypt, &QBackupDecryptObject::emitDecryptProgress, this, &QScanManager::onDecryptProgress,
            Qt::QueuedConnection);
}

void QScanManager::InitScanFileObject()
{
    m_parser = new QDataParserObject();
    connect(m_parser, &QDataParserObject::emitParserFinish, this, &QScanManager::onParserFinish,
            Qt::QueuedConnection);
    connect(m_parser, &QDataParserObject::emitParserProgress, this, &QScanManager::onParserProgress,
            Qt::QueuedConnection);
}

void QScanManager::stopWorkers()
{
    m_stage = Stage::Idle;
    m_decrypt->stopDecrypt();
    m_parser->stopParser();
    // News that the workers sent before they stopped still waits in the queue.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
}

bool QScanManager::startScan(Wat_Ui::RecoveryAppTypes app, QString backupPath, QString tempPath, QString password,
                             Wat_Ui::RecoveryTypes categories, bool fullDetail)
{
    stopWorkers();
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

    if (!password.isEmpty()) {
        m_decrypted = true;
        m_decryptPath = tempPath;
        QTKProjectPath::formatPath(m_decryptPath);
        QFileUtil::createDirectory(m_decryptPath);
        const unsigned long long category = chatDataCategoryOf(app);
        MMLog("[UI] StartScan Param: backupPath[%s], decryptPath[%s], category[%llu], scanType[%d].",
              backupText.constData(), m_decryptPath.toUtf8().constData(), category, static_cast<int>(categories));
        if (!m_decrypt->startDecrypt(m_backupPath, m_decryptPath, password, category))
            return false;
        m_stage = Stage::Decrypting;
        return true;
    }
    MMLog("[UI] StartScan Param: backupPath[%s],scanType[%d].", backupText.constData(), static_cast<int>(categories));
    m_decrypted = false;
    return startParser(m_backupPath);
}

bool QScanManager::startParser(const QString& folder)
{
    if (!m_parser->startParser(m_app, folder, m_categories, !m_fullDetail))
        return false;
    m_stage = Stage::Parsing;
    return true;
}

void QScanManager::stopScan()
{
    stopWorkers();
}

QDataParserObject* QScanManager::scanFileObject() const
{
    return m_parser;
}

void QScanManager::finish()
{
    m_stage = Stage::Idle;
    emit emitScanFinish();
}

void QScanManager::onDecryptFinish(bool ok)
{
    if (m_stage != Stage::Decrypting)
        return;
    MMLog("[UI] --------Decrypt end:%s--------", ok ? "true" : "false");
    if (!ok || !startParser(m_decryptPath))
        finish();
}

void QScanManager::onDecryptProgress(int value)
{
    if (m_stage == Stage::Decrypting)
        emit emitScanPro(value * kDecryptShare / TK_ENGINE::kLibraryProgressMax);
}

void QScanManager::onParserFinish(bool)
{
    if (m_stage == Stage::Parsing)
        finish();
}

void QScanManager::onParserProgress(int value)
{
    if (m_stage != Stage::Parsing)
        return;
    const float share = m_decrypted ? kWholeScan - kDecryptShare : kWholeScan;
    const float start = m_decrypted ? kDecryptShare : 0.0f;
    emit emitScanPro(start + value * share / TK_ENGINE::kLibraryProgressMax);
}
