/*
 * Keeps the backup history as a list of owned QBackupChunk pointers. It stores that list as an XML
 * file with one Item element per backup under Root, each field an attribute. readHistory appends
 * the items whose backup folder still exists, and saveHistory writes the list back in order.
 * addChunk always emits emitHistoryChanged; markChatDataDamaged and updateChunk emit it only when
 * they change a record; removeChunk never does. ClearList and the destructor delete every chunk
 * held, while removeChunk only unlinks one.
 */
#include "QBackupHistoryManager.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>

#include "QBackupChunk.h"
#include "QTKProjectPath.h"
#include "TKModules/QTKXmlDocument/QXMLElement.h"

namespace {

constexpr const char* kRootName = "Root";
constexpr const char* kItemName = "Item";

// These attribute names are the file format: renaming one makes existing history files read that
// field as missing.
constexpr const char* kNameAttr = "name";
constexpr const char* kTypeAttr = "type";
constexpr const char* kVersionAttr = "version";
constexpr const char* kSerialNumberAttr = "serial_number";
constexpr const char* kModelAttr = "model";
constexpr const char* kUDIDAttr = "UDID";
constexpr const char* kBackupPathAttr = "backup_path";
constexpr const char* kProtectedAttr = "is_protected";
constexpr const char* kDamagedAttr = "is_damaged";
constexpr const char* kChatDataDamagedAttr = "chat_data_damaged";
constexpr const char* kDateAttr = "date";
constexpr const char* kDateValueAttr = "date_value";
constexpr const char* kInsertDateValueAttr = "inser_date_value";
constexpr const char* kSizeAttr = "size";
constexpr const char* kSizeValueAttr = "size_value";
constexpr const char* kAppTypeAttr = "app_type";

using ElementPtr = std::unique_ptr<QXMLElement, void (*)(QXMLElement*)>;

// Only attributes count: a value written as a child element reads as empty.
QNodeValue attributeOf(const QXMLElement& item, const char* name)
{
    // Walks the item's children and returns the first attribute with that name, so a duplicate
    // attribute after it is ignored.
    const QString key = QLatin1String(name);
    for (int i = 0; i < item.GetChildCount(); ++i) {
        const QXMLElement* child = item.GetChildAt(i);
        if (child->IsAttribute() && child->GetName() == key)
            return child->GetValue();
    }
    return QNodeValue(QString());
}

std::string textOf(const QXMLElement& item, const char* name)
{
    return attributeOf(item, name).toQString().toStdString();
}

QNodeValue textValue(const std::string& text)
{
    return QNodeValue(QString::fromStdString(text));
}

} // namespace

QBackupHistoryManager::QBackupHistoryManager(QObject* parent)
    : QObject(parent)
{
}

QBackupHistoryManager::~QBackupHistoryManager()
{
    ClearList();
}

bool QBackupHistoryManager::readHistory(QString path)
{
    // The parsed tree is released through ReleaseElement when root goes out of scope. An
    // unreadable file returns false with the list untouched. Read items are appended without
    // clearing, so reading twice lists each backup twice.
    const ElementPtr root(QXMLElement::CreateElementByFile(path), &QXMLElement::ReleaseElement);
    if (!root)
        return false;
    for (const QXMLElement* item : root->GetChildren(QLatin1String(kItemName))) {
        QString backupPath = attributeOf(*item, kBackupPathAttr).toQString();
        // Formatted before the existence check and stored in that form, so getChunk, which formats
        // its argument too, can match it.
        QTKProjectPath::formatPath(backupPath);
        // Items whose folder is gone are skipped; a later saveHistory then drops them from the
        // file.
        if (!QFileInfo(backupPath).isDir())
            continue;
        m_chunks.push_back(chunkFromItem(*item, backupPath));
    }
    return true;
}

QBackupChunk* QBackupHistoryManager::chunkFromItem(const QXMLElement& item, const QString& backupPath)
{
    // The new chunk is appended to m_chunks by readHistory, which from then on owns it.
    auto* chunk = new QBackupChunk;
    chunk->setName(textOf(item, kNameAttr));
    chunk->setType(textOf(item, kTypeAttr));
    chunk->setIOSVersion(textOf(item, kVersionAttr));
    chunk->setSerialNumber(textOf(item, kSerialNumberAttr));
    chunk->setModel(textOf(item, kModelAttr));
    chunk->setUDID(textOf(item, kUDIDAttr));
    chunk->setBackupPath(backupPath.toStdString());
    chunk->setIsProtected(attributeOf(item, kProtectedAttr).toBool());
    // Known before the next scan reads the backup again: refused when chosen at once.
    chunk->setIsDamaged(attributeOf(item, kDamagedAttr).toBool());
    chunk->setChatDataDamaged(attributeOf(item, kChatDataDamagedAttr).toBool());
    chunk->setDateTime(textOf(item, kDateAttr));
    chunk->setDateTimeValue(attributeOf(item, kDateValueAttr).toQInt64());
    chunk->setInsertTime(attributeOf(item, kInsertDateValueAttr).toQInt64());
    chunk->setSize(textOf(item, kSizeAttr));
    chunk->setSizeValue(attributeOf(item, kSizeValueAttr).toQInt64());
    chunk->setAppType(Wat_Ui::RecoveryAppTypes(QFlag(attributeOf(item, kAppTypeAttr).toInt())));
    return chunk;
}

bool QBackupHistoryManager::saveHistory(QString path)
{
    const ElementPtr root(QXMLElement::CreateElementByName(QLatin1String(kRootName)), &QXMLElement::ReleaseElement);
    if (!root)
        return false;
    for (const QBackupChunk* chunk : m_chunks) {
        auto* item = QXMLElement::CreateElementByName(QLatin1String(kItemName));
        writeItem(*item, *chunk);
        root->AddChild(item, false);
    }
    // The result is the export's own success; the list is unchanged either way.
    return root->ExportXmlFile(path);
}

void QBackupHistoryManager::writeItem(QXMLElement& item, const QBackupChunk& chunk)
{
    item.AddChild(QLatin1String(kNameAttr), textValue(chunk.getName()));
    item.AddChild(QLatin1String(kTypeAttr), textValue(chunk.getType()));
    item.AddChild(QLatin1String(kVersionAttr), textValue(chunk.getIOSVersion()));
    item.AddChild(QLatin1String(kSerialNumberAttr), textValue(chunk.getSerialNumber()));
    item.AddChild(QLatin1String(kModelAttr), textValue(chunk.getModel()));
    item.AddChild(QLatin1String(kUDIDAttr), textValue(chunk.getUDID()));
    item.AddChild(QLatin1String(kBackupPathAttr), textValue(chunk.getBackupPath()));
    item.AddChild(QLatin1String(kProtectedAttr), QNodeValue(chunk.getIsProtected()));
    // Only the scan's flag goes here, not getIsDamaged, so chat-data damage stays in its own
    // attribute and is not read back as scan damage.
    item.AddChild(QLatin1String(kDamagedAttr), QNodeValue(chunk.getScanFoundDamaged()));
    item.AddChild(QLatin1String(kChatDataDamagedAttr), QNodeValue(chunk.getChatDataDamaged()));
    item.AddChild(QLatin1String(kDateAttr), textValue(chunk.getDateTime()));
    item.AddChild(QLatin1String(kDateValueAttr), QNodeValue(chunk.getDateTimeValue()));
    item.AddChild(QLatin1String(kInsertDateValueAttr), QNodeValue(chunk.getInsertTime()));
    item.AddChild(QLatin1String(kSizeAttr), textValue(chunk.getSize()));
    item.AddChild(QLatin1String(kSizeValueAttr), QNodeValue(chunk.getSizeValue()));
    item.AddChild(QLatin1String(kAppTypeAttr), QNodeValue(int(chunk.appType())));
}

void QBackupHistoryManager::addChunk(QBackupChunk* chunk)
{
    m_chunks.push_back(chunk);
    emit emitHistoryChanged();
}

void QBackupHistoryManager::markChatDataDamaged(QBackupChunk* chunk)
{
    // A null chunk, or one already marked, changes nothing and emits nothing.
    if (!chunk || chunk->getChatDataDamaged())
        return;
    chunk->setChatDataDamaged(true);
    emit emitHistoryChanged();
}

void QBackupHistoryManager::updateChunk(QBackupChunk* listed, const QBackupChunk& found)
{
    if (!listed)
        return;
    // A backup counts as the same when both its date value and its byte size match. For example, a
    // new backup at the same path with a later date is a different one.
    const bool sameBackup = listed->getDateTimeValue() == found.getDateTimeValue()
        && listed->getSizeValue() == found.getSizeValue();
    // App flags only grow. Listed apps A with found apps B gives A|B, which differs from A and so
    // counts as a change. Found apps already within A do not.
    const bool changed = !sameBackup || (listed->appType() | found.appType()) != listed->appType()
        || listed->getScanFoundDamaged() != found.getScanFoundDamaged()
        || listed->getDateTime() != found.getDateTime() || listed->getSize() != found.getSize();
    listed->setAppType(listed->appType() | found.appType());
    listed->setIsDamaged(found.getScanFoundDamaged());
    // Chat-data damage survives only for the same backup; a new date or size clears it.
    listed->setChatDataDamaged(listed->getChatDataDamaged() && sameBackup);
    listed->setDateTime(found.getDateTime());
    listed->setDateTimeValue(found.getDateTimeValue());
    listed->setSize(found.getSize());
    listed->setSizeValue(found.getSizeValue());
    if (changed)
        emit emitHistoryChanged();
}

// Neither deletes the chunk nor emits: the caller owns it from then on.
void QBackupHistoryManager::removeChunk(QBackupChunk* chunk)
{
    const auto found = std::find(m_chunks.begin(), m_chunks.end(), chunk);
    if (found != m_chunks.end())
        m_chunks.erase(found);
}

QBackupChunk* QBackupHistoryManager::getChunk(QString path) const
{
    // The path is formatted the same way readHistory stores paths, then matched exactly; the first
    // match wins.
    QTKProjectPath::formatPath(path);
    const std::string wanted = path.toStdString();
    const auto found = std::find_if(m_chunks.begin(), m_chunks.end(),
                                    [&wanted](const QBackupChunk* chunk) { return chunk->getBackupPath() == wanted; });
    return found != m_chunks.end() ? *found : nullptr;
}

void QBackupHistoryManager::getFileDatas(std::vector<QBackupChunk*>& datas) const
{
    // Copies the pointers only; the manager still owns and may delete the chunks.
    datas = m_chunks;
}

void QBackupHistoryManager::ClearList()
{
    for (QBackupChunk* chunk : m_chunks)
        delete chunk;
    m_chunks.clear();
}
