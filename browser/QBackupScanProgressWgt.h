/*
 * Declares the scan progress panel: percentages go to its progress bar, clicks on Stop come out as
 * emitStop, and its indicator runs while it is shown.
 */
#pragma once

#include "QTKWidget.h"

class QLabel;
class QProgressIndicator;
class QTKBaseButton;
class QTKBaseProgress;

// A small panel that shows a backup scan under way, with a Stop button.
class QBackupScanProgressWgt : public QTKWidget
{
    Q_OBJECT

public:
    explicit QBackupScanProgressWgt(QWidget* parent = nullptr);

    void retranslateUi();
    void resetControlLocation() override;

    QTKBaseProgress* progressBar() const { return m_progress; }
    QLabel* textLabel() const { return m_text; }
    QTKBaseButton* stopButton() const { return m_btnStop; }
    QProgressIndicator* indicator() const { return m_indicator; }

public slots:
    // Hands the percentage on to the progress bar unchanged.
    void ScanBcakupProgress(float percent);
    void setStopButtonEnable(bool enable);

signals:
    // Sent on each click of the Stop button.
    void emitStop();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTKBaseProgress* m_progress;
    QLabel* m_text;
    QTKBaseButton* m_btnStop;
    QProgressIndicator* m_indicator;
};
