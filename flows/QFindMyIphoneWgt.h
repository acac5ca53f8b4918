#pragma once

#include "QDevicePromptWgt.h"

class QLabel;

// Asks the user to switch off Find My on the device, in four illustrated
// steps through the device's settings, with a note on what to do otherwise.
class QFindMyIphoneWgt : public QDevicePromptWgt
{
    Q_OBJECT

public:
    explicit QFindMyIphoneWgt(QWidget* parent = nullptr);

    void retranslateUi() override;
    void resetControlLocation() override;

    QLabel* noteLabel() const { return m_note; }

protected:
    QString titleText() const override;

private:
    QLabel* m_note = nullptr;
};
