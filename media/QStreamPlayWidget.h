#pragma once

#include "QBasePlayWidget.h"

// The play area of the attachment player: plays a codec read stream and stops
// through the control bar at the end of the media.
class QStreamPlayWidget : public QBasePlayWidget
{
    Q_OBJECT

public:
    explicit QStreamPlayWidget(QWidget* parent = nullptr);

    // The caller keeps its hold on the stream. False when the codec cannot open it.
    bool setPlayStream(void* stream, int width, int height);
};
