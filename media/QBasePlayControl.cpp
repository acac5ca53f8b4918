/*
 * Gives the control bar's optional slots empty defaults. Only playFinished acts: it re-emits as
 * emitStop, so the play widget stops.
 */
#include "QBasePlayControl.h"

QBasePlayControl::QBasePlayControl(QWidget* parent)
    : QWidget(parent)
{
}

void QBasePlayControl::setPlayRendererVolumeSlider(uint)
{
}

void QBasePlayControl::playFinished()
{
    emit emitStop();
}

void QBasePlayControl::setFrameBtnEnable(bool)
{
}

void QBasePlayControl::setPlayerOpenStart()
{
}

void QBasePlayControl::setPlayerOpenFinish()
{
}

void QBasePlayControl::setPlayerOpenStoped()
{
}
