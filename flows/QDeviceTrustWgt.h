#pragma once

#include "QDevicePromptWgt.h"

class QLabel;
class QTKWidget;

// Asks the user to trust this computer on the device: two illustrated steps
// (tap Trust, enter the passcode) and a note to re-plug the device.
class QDeviceTrustWgt : public QDevicePromptWgt
{
    Q_OBJECT

public:
    explicit QDeviceTrustWgt(QWidget* parent = nullptr);

    void retranslateUi() override;
    void resetControlLocation() override;

    QTKWidget* connector() const { return m_connector; }
    const QList<QLabel*>& noteLabels() const { return m_notes; }

protected:
    QString titleText() const override;

private:
    QTKWidget* m_connector = nullptr;
    QList<QLabel*> m_notes;
};
