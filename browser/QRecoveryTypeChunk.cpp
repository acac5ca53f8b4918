/*
 * Builds a category list row from a recovery type: title and icon come from the category helpers,
 * and the item count is kept among the chunk's integer values under one key.
 */
#include "QRecoveryTypeChunk.h"

#include "QRecoveryCategory.h"

namespace {

const char* const kCountKey = "NODE_TYPECLASSIFY_COUNT";

// True only for single bits from 1 to 256: 64 passes, 96 fails since 96 & 95 is 64, and 0 or 512
// fall outside the range.
bool isCategoryBit(int id)
{
    return id >= 1 && id <= 256 && (id & (id - 1)) == 0;
}

} // namespace

QRecoveryTypeChunk::QRecoveryTypeChunk(Wat_Ui::RecoveryType type)
    : IBaseChunk(false)
    , m_classify(static_cast<Wat_Ui::typeClassify>(isCategoryBit(type) ? type : 0))
    , m_recovery(type)
{
    const auto category = static_cast<Wat_Ui::typeClassify>(type);
    SetTitle(categoryTitle(category).toStdString());
    setImage(categoryIconPath(category).toStdString());
}

QRecoveryTypeChunk::~QRecoveryTypeChunk() = default;

void QRecoveryTypeChunk::setCount(int count)
{
    setIntValue(kCountKey, count);
}

int QRecoveryTypeChunk::count() const
{
    return getIntValue(kCountKey);
}
