/*
 * Each value the play widget pushes to the control bar is stored in a public field, so a test can
 * read back the last play state, slider percent, times, volume and full-screen flag.
 */
#pragma once

// A control bar that keeps what the play widget shows on it.

#include "QBasePlayControl.h"

class RecordingPlayControl : public QBasePlayControl
{
public:
    bool playing = false;
    // Stays -1 until the widget first sets the progress slider.
    double percent = -1;
    quint64 current = 0;
    quint64 total = 0;
    uint volume = 0;
    bool fullScreenShown = true;

    void showPlayOrPause(bool isPlaying) override { playing = isPlaying; }
    void setPlayProSlider(double value) override { percent = value; }
    void setPlayLabelTime(quint64 now, quint64 length) override
    {
        current = now;
        total = length;
    }
    void setPlayVolumeSlider(uint value) override { volume = value; }
    void showFullScreen(bool show) override { fullScreenShown = show; }
};
