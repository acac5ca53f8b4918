#pragma once

#include "QTKWidget.h"

class QLabel;
class QMovie;

// The marker of one step of a run: waiting, running (an animation) or finished.
class QProgressStateWgt : public QTKWidget
{
    Q_OBJECT

public:
    enum ProState { ProWaiting = 0, ProRunning = 1, ProFinished = 2 };

    explicit QProgressStateWgt(QWidget* parent = nullptr);

    void showProState(ProState state);
    ProState proState() const { return m_state; }
    void resetControlLocation() override;

private:
    QLabel* m_running;
    QMovie* m_movie;
    QTKWidget* m_waiting;
    QTKWidget* m_finished;
    ProState m_state = ProWaiting;
};
