#pragma once

#include "QTKWidget.h"

class QLabel;

// One page of the Preferences dialog: a bold title with a thin rule after it,
// and the controls of its settings. A page shows the stored values when it is
// built and stores, on saveSetting, only what the user changed.
class QBasePreferWgt : public QTKWidget
{
    Q_OBJECT

public:
    explicit QBasePreferWgt(QWidget* parent = nullptr);

    virtual void retranslateUi();
    virtual void saveSetting() = 0;
    virtual QString getTagName() const = 0;
    virtual int getWgtHeight() const = 0;
    virtual void resetDefault() = 0;

protected:
    // The title is made once; later calls change nothing.
    void addTitleLab(const QString& text, int pixelSize);
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_titleLabel = nullptr;
};
