#pragma once

#include "QBaseTransferWgt.h"

#include <QList>
#include <QStringList>

class QLabel;
class QMovie;
class QTKBaseProgress;

// The base of every progress page: an animated picture and a light panel
// holding a progress title, the percentage, a bar and optional step lines.
class QBaseProgressWgt : public QBaseTransferWgt
{
    Q_OBJECT
public:
    explicit QBaseProgressWgt(QWidget* parent = nullptr);
    ~QBaseProgressWgt() override;

    virtual void resetView();
    void retranslateUi() override;
    void resetControlLocation() override;

    void setMainImage(QString path);
    void setProgressTitle(QString text);
    void setProgressIssues(QStringList lines);
    float progress() const { return m_progress; }

public slots:
    virtual void setProgress(float value);
    // While true the progress title says the backup is being checked.
    virtual void setBackupChecking(bool checking);

protected:
    bool isBackupChecking() const { return m_checking; }
    static QString checkingTitle();

protected:
    void paintEvent(QPaintEvent* event) override;
    QTKBaseProgress* progressBar() const { return m_bar; }
    QLabel* percentLabel() const { return m_percent; }
    const QList<QLabel*>& progressLines() const { return m_progressLines; }

private:
    QLabel* m_percent;
    QLabel* m_progressTitle;
    QList<QLabel*> m_progressLines;
    QTKBaseProgress* m_bar;
    QLabel* m_animation;
    QMovie* m_movie;
    float m_progress = 0;
    bool m_checking = false;
};
