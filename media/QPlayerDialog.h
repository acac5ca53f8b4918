#pragma once

#include "QTKStandardDialog.h"

#include <QString>

class QPlayerCtrlWgt;
class QStreamPlayWidget;

// The modal window in which one video or audio attachment plays. Next and
// Previous leave the window as signals; the owner plays the neighbour in it.
class QPlayerDialog : public QTKStandardDialog
{
    Q_OBJECT

public:
    explicit QPlayerDialog(QWidget* parent = nullptr);
    ~QPlayerDialog() override;

    QStreamPlayWidget* playWidget() const { return m_playWidget; }
    QPlayerCtrlWgt* controlBar() const { return m_controlBar; }
    QString playFileName() const { return m_fileName; }
    // The title as shown, elided to the window's width.
    QString shownTitle() const;

    void retranslateUi() override;

signals:
    void emitBtnNextClicked();
    void emitBtnPreClicked();

public slots:
    // The caller keeps its hold on the stream and releases it after exec() returns.
    void setPlayStream(void* stream);
    void setPlayFileName(QString name);
    void OnStopPlay();
    void OnScreenFull();
    void OnScreenExitFull();
    void setPlayNextEnable(bool enable);
    void setPlayPreviousEnable(bool enable);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // A wheel over the picture or the wave turns the volume.
    void wheelEvent(QWheelEvent* event) override;
    void resetControlLocation() override;

private:
    void InitPlayer();

    QStreamPlayWidget* m_playWidget = nullptr;
    QPlayerCtrlWgt* m_controlBar = nullptr;
    QString m_fileName;
};
