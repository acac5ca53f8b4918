#pragma once

#include "QTKMainWindow.h"

#include <QMargins>

class QTKBaseButton;
class QTranslator;

// A reusable frameless main window: the product sets up its identity, styles
// and settings through the pure steps, and this base draws the translucent
// frame with its background picture and title, the title buttons, opens the
// log with its header lines and loads the interface language.
class QTKInitMainWindow : public QTKMainWindow
{
    Q_OBJECT

public:
    enum InitVersion { InitNormal = 0 };

    explicit QTKInitMainWindow(QWidget* parent = nullptr);
    ~QTKInitMainWindow() override;

    void Init(InitVersion version);

public slots:
    virtual void OnClose();
    virtual void OnMaxSize();
    virtual void OnRestoreSize();

protected:
    virtual void retranslateUi();
    virtual void InitProjectInfo() = 0;
    virtual void InitMessageBox() = 0;
    virtual QMargins mainTransparentMargins() const = 0;

    void OnBtnMax() override;
    void resetControlLocation() override;
    virtual void InitBtn();
    virtual void InitLogInfo();
    virtual void InitLogPath();
    virtual void InitLanguge();
    virtual bool setLanguge(const QString& name);

    QTKBaseButton* closeButton() const;
    QTKBaseButton* minimizeButton() const;
    QTKBaseButton* maximizeButton() const;
    QTKBaseButton* restoreButton() const;

private:
    QTKBaseButton* addTitleButton(const char* picture);
    void showMaxOrRestore();

    QTranslator* m_translator = nullptr;
    QTKBaseButton* m_closeButton = nullptr;
    QTKBaseButton* m_minButton = nullptr;
    QTKBaseButton* m_maxButton = nullptr;
    QTKBaseButton* m_restoreButton = nullptr;
    InitVersion m_initVersion = InitNormal;
};
