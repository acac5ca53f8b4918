/*
 * Holds a row's state: the check state, flags, id and sort value live in members, while rarely set
 * parts (owner, data pointer, model index, image length, disabled columns, a mutex and a
 * QChunkControl) go through m_rare, and the row's texts are string values under fixed keys. Most
 * getters and setters are plain pairs; only the check state, the mutex, the column mask and the
 * chunk control have logic of their own.
 */
#include "IBaseChunk.h"

#include "QChunkControl.h"

#include <QMutex>

namespace {

// The row's texts, which most records never get, under keys of their own.
constexpr const char* kTitleKey = "Item_title_key";
constexpr const char* kHashKey = "Item_hash_key";
constexpr const char* kLocationKey = "Item_location_key";
constexpr const char* kFilterIdKey = "Item_filter_id_key";
constexpr const char* kSearchTextKey = "Item_search_text_key";
constexpr const char* kImageKey = "Item_image_key";
constexpr const char* kThumbnailKey = "Item_thumbnail_key";
constexpr const char* kToolTipKey = "Item_tool_tip_key";
constexpr const char* kMaskImageKey = "Item_mask_image_key";

} // namespace

IBaseChunk::IBaseChunk(bool ownMutex)
    : m_check(0)
    , m_checkEnable(true)
    , m_enable(true)
    , m_deleted(false)
    , m_controlShow(true)
{
    // Without a mutex Lock and UnLock do nothing, so only rows built with ownMutex true can be
    // locked.
    if (ownMutex)
        m_rare.made().mutex = std::make_unique<QMutex>();
}

IBaseChunk::~IBaseChunk() = default;

// Keeps the low two bits: 5 stores 1, and -1 stores 3.
void IBaseChunk::SetCheck(int state) { m_check = static_cast<unsigned>(state) & 3u; }
int IBaseChunk::GetCheck() const { return static_cast<int>(m_check); }
void IBaseChunk::setCheckEnable(bool enable) { m_checkEnable = enable; }
bool IBaseChunk::getCheckEnable() const { return m_checkEnable; }
void IBaseChunk::SetTitle(std::string title) { setStringValue(kTitleKey, title); }
std::string IBaseChunk::GetTitle() const { return getStringValue(kTitleKey); }
void IBaseChunk::SetID(int id) { m_id = id; }
int IBaseChunk::GetID() const { return m_id; }
void IBaseChunk::SetOwner(void* owner) { m_rare.set(&Rare::owner, owner); }
void* IBaseChunk::GetOwner() const { return m_rare.get(&Rare::owner); }
void IBaseChunk::setDate(std::string date) { setStringValue(kDateKey, date); }
std::string IBaseChunk::getDate() const { return getStringValue(kDateKey); }
void IBaseChunk::setHash(std::string hash) { setStringValue(kHashKey, hash); }
std::string IBaseChunk::getHash() const { return getStringValue(kHashKey); }
void IBaseChunk::setLocation(std::string location) { setStringValue(kLocationKey, location); }
std::string IBaseChunk::getLocation() const { return getStringValue(kLocationKey); }
void IBaseChunk::setEnable(bool enable) { m_enable = enable; }
bool IBaseChunk::getEnable() const { return m_enable; }
void IBaseChunk::SetFilterId(std::string filterId) { setStringValue(kFilterIdKey, filterId); }
std::string IBaseChunk::GetFilterId() const { return getStringValue(kFilterIdKey); }
void IBaseChunk::setItemSearchText(std::string search) { setStringValue(kSearchTextKey, search); }
std::string IBaseChunk::getItemSearchText() const { return getStringValue(kSearchTextKey); }
// Image, thumbnail and mask are set through setSharedText but read back with getStringValue under
// the same key.
void IBaseChunk::setImage(std::string image) { setSharedText(kImageKey, image); }
std::string IBaseChunk::GetImage() const { return getStringValue(kImageKey); }
void IBaseChunk::setThumbnailImage(std::string image) { setSharedText(kThumbnailKey, image); }
std::string IBaseChunk::getThumbnailImage() const { return getStringValue(kThumbnailKey); }
void IBaseChunk::SetImageLen(int length) { m_rare.set(&Rare::imageLen, length); }
int IBaseChunk::GetImageLen() const { return m_rare.get(&Rare::imageLen); }
void IBaseChunk::setData(void* data) { m_rare.set(&Rare::data, data); }
void* IBaseChunk::getData() const { return m_rare.get(&Rare::data); }
void IBaseChunk::setModelIndex(const QModelIndex& index) { m_rare.set(&Rare::modelIndex, index); }
QModelIndex IBaseChunk::getModelIndex() const { return m_rare.get(&Rare::modelIndex); }
void IBaseChunk::setIsDeleted(bool deleted) { m_deleted = deleted; }
bool IBaseChunk::isDeleted() const { return m_deleted; }
void IBaseChunk::setSortValue(double value) { m_sortValue = value; }
double IBaseChunk::getSortValue() const { return m_sortValue; }
void IBaseChunk::setControlShow(bool show) { m_controlShow = show; }
bool IBaseChunk::getControlShow() const { return m_controlShow; }
void IBaseChunk::setToolTipText(std::string tip) { setStringValue(kToolTipKey, tip); }
std::string IBaseChunk::getToolTipText() const { return getStringValue(kToolTipKey); }
void IBaseChunk::setItemMaskImage(std::string image) { setSharedText(kMaskImageKey, image); }
std::string IBaseChunk::getItemMakeImage() const { return getStringValue(kMaskImageKey); }

// Clears only the id, owner and title; every other field keeps its value.
void IBaseChunk::Reset()
{
    m_id = 0;
    m_rare.set(&Rare::owner, static_cast<void*>(nullptr));
    setStringValue(kTitleKey, std::string());
}

bool IBaseChunk::remove() { return true; }

// Goes through find(), so a row with no rare part or no mutex just returns; Lock and UnLock calls
// must pair up.
void IBaseChunk::Lock()
{
    if (const Rare* rare = m_rare.find(); rare && rare->mutex)
        rare->mutex->lock();
}

void IBaseChunk::UnLock()
{
    if (const Rare* rare = m_rare.find(); rare && rare->mutex)
        rare->mutex->unlock();
}

// A set bit marks a disabled column, so a zero mask means every column is on. Turning column 3 off
// ORs in 8; turning it on clears that bit. Columns outside 0 to kMaskColumns - 1 are ignored.
void IBaseChunk::setColumnEnable(int column, bool on)
{
    if (column < 0 || column >= kMaskColumns)
        return;
    const unsigned int bit = 1u << column;
    const unsigned int disabled = m_rare.get(&Rare::disabledColumns);
    m_rare.set(&Rare::disabledColumns, on ? (disabled & ~bit) : (disabled | bit));
}

bool IBaseChunk::getColumnEnable(int column) const
{
    // Negative columns are no columns; they read enabled like those above the mask.
    if (column < 0 || column >= kMaskColumns)
        return true;
    // With column 3 off the mask is 8, and (8 >> 3) & 1 is 1, so this reads false.
    return ((m_rare.get(&Rare::disabledColumns) >> column) & 1u) == 0;
}

QChunkControl* IBaseChunk::getChunkControl()
{
    // Created on the first call and kept in the rare part, so later calls return the same pointer;
    // the chunk owns it, and callers must not delete it.
    Rare& rare = m_rare.made();
    if (!rare.chunkControl)
        rare.chunkControl = std::make_unique<QChunkControl>();
    return rare.chunkControl.get();
}
