#pragma once

#include "QAnalyticsIdentity.h"
#include "QTKInitMainWindow.h"

class QMainWidget;

// The program's one top-level window: the product identity, styles, settings
// and analytics identifiers, the frame with close and minimise, and the work
// area in which the pages are shown.
class MainWindow : public QTKInitMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // This machine's identifier, read once per process.
    static QString getDID();

    const QAnalyticsIdentity& analyticsIdentity() const;
    // The page switcher that fills the work area.
    QMainWidget* mainWidget() const;

public slots:
    // The home page shows the first background; the function pages the second.
    void showHomeView(bool home);

protected:
    void retranslateUi() override;
    void InitProjectInfo() override;
    void InitMessageBox() override;
    QMargins mainTransparentMargins() const override;
    void resetControlLocation() override;
    void InitBtn() override;
    void InitLogInfo() override;
    void InitLogPath() override;

private:
    // The user switched the log off in the preferences of an earlier run.
    bool isLogSwitchedOff() const;

    QMainWidget* m_mainWidget = nullptr;
    QAnalyticsIdentity m_analyticsIdentity;
};
