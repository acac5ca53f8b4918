#pragma once

#include "QShellDefine.h"
#include "QTKWidget.h"

#include <QMap>

class QLabel;
class QTKBaseButton;

// The first page: asks which chat app to work on. The apps offered follow
// from the project type.
class QHomeWidget : public QTKWidget
{
    Q_OBJECT

public:
    QHomeWidget(Wat_Ui::TransferProjectType type, QWidget* parent = nullptr);

    void retranslateUi();
    void resetControlLocation() override;

signals:
    void emitSelectedApp(Wat_Ui::RecoveryAppType app);

public slots:
    void onClickButton();

private:
    void addAppButton(Wat_Ui::RecoveryAppType app);
    void placeFramedButtons();
    void placeButtonRow();

    QLabel* m_title = nullptr;
    QLabel* m_subTitle = nullptr;
    QMap<int, QTKBaseButton*> m_appButtons;
    Wat_Ui::TransferProjectType m_projectType;
};
