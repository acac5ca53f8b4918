#pragma once

#include "QShellDefine.h"
#include "QTKWidget.h"

#include <vector>

class QLabel;
class QTKBaseButton;

// The vertical bar at the left of every flow: one picture button per function
// with its caption, and "Back to Home" at the bottom.
class QFunctionVBarWgt : public QTKWidget
{
    Q_OBJECT
public:
    explicit QFunctionVBarWgt(QWidget* parent = nullptr);

    static QString getFunButtonText(Wat_Ui::SelectedFunctionType type);
    void retranslateUi();
    void resetControlLocation() override;

signals:
    void emitSelectedFunction(Wat_Ui::SelectedFunctionType type);
    void emitClickBtnHome();

public slots:
    void setSelectedFunction(Wat_Ui::SelectedFunctionType type);
    void setBtnHomeHidden(bool hidden);
    void onBtnFunctionClick();

private:
    std::vector<QLabel*> m_captions;
    std::vector<QTKBaseButton*> m_buttons;
    QTKBaseButton* m_btnHome;
};
