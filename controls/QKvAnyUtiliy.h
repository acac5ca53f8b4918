#pragma once

#include <QFont>
#include <QString>

// Small computations that the controls share: display scale, size text,
// resource folder, tolerant comparison and word wrapping to a pixel width.
class QKvAnyUtiliy
{
public:
    QKvAnyUtiliy() = default;

    static void QDpiScaleInit();
    static float getDpiScale();
    static QString converSize(unsigned long long bytes);
    static QString getResourcePath();
    static bool equalDouble(double a, double b);
    static QString splitStringline(const QString& text, QFont& font, int maxWidth);
};
