#pragma once

#include <QObject>

class QWidget;

// The two animations that windows run before they close: folding to a line at
// their middle, or fading out.
class QDialogColseAnimation : public QObject
{
    Q_OBJECT

public:
    static constexpr int kFoldDurationMs = 150;
    static constexpr int kFadeDurationMs = 400;

    static void startCloseGeometryAnimation(QWidget& widget);
    static void ColseTransparentAnimation(QWidget& widget);
};
