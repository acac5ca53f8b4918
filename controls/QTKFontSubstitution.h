#pragma once

#include <QString>
#include <QStringList>

// The program names the font families of its design ("helvetica neue" for every
// text, "Tahoma" for count tags); these map them onto fonts installed with it,
// Inter and, for Chinese and Japanese text, WenQuanYi Micro Hei. The program and
// the tests call install() before any widget is made.
class QTKFontSubstitution
{
public:
    static void install();
    static QStringList designFamilies();
    static QStringList installedFamilies();
};
