#pragma once

#include "IBaseChunk.h"
#include "QEngineDefine.h"

// One row of the preview's category list: a category, its title, icon and item count.
class QRecoveryTypeChunk : public IBaseChunk
{
public:
    // Title, icon and classify type follow from the category id.
    explicit QRecoveryTypeChunk(Wat_Ui::RecoveryType type);
    ~QRecoveryTypeChunk() override;

    // 0 when the id is not one of the category bits 1 to 256.
    Wat_Ui::typeClassify classifyType() const { return m_classify; }
    Wat_Ui::RecoveryType recoveryType() const { return m_recovery; }
    void setCount(int count);
    int count() const;

private:
    Wat_Ui::typeClassify m_classify;
    Wat_Ui::RecoveryType m_recovery;
};
