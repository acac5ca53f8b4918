#pragma once

#include "QPathPreferWgt.h"

class QTKCheckBox;

// The Export preference page: where exports are written and whether their
// folder opens when an export ends.
class QExportPreferWgt : public QPathPreferWgt
{
    Q_OBJECT

public:
    explicit QExportPreferWgt(QWidget* parent = nullptr);

    void retranslateUi() override;
    void saveSetting() override;
    QString getTagName() const override;
    int getWgtHeight() const override;
    void resetDefault() override;
    void resetControlLocation() override;

protected:
    QString* storedPath() const override;
    QString defaultPath() const override;
    QString pathLabelText() const override;

private:
    QTKCheckBox* m_autoOpen;
    bool m_shownAutoOpen = true;
};
