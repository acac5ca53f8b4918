#pragma once

#include "QTKWidget.h"

class QProgressIndicator;

// A busy panel: a spinning arc centred on a rounded background, turning only
// while the panel is on screen.
class QWaitProgressWgt : public QTKWidget
{
    Q_OBJECT

public:
    explicit QWaitProgressWgt(QWidget* parent = nullptr);

    void resetControlLocation() override;
    QProgressIndicator* indicator() const { return m_indicator; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QProgressIndicator* m_indicator;
};
