#pragma once

#include <QByteArray>
#include <QString>

// Overwrites secret text (passwords) before its memory is given back. Text
// still shared with another holder is left to that holder, the last one to let
// go of it wipes it; the variable is emptied in every case.
class QSecretText
{
public:
    static void wipe(QString& text);
    static void wipe(QByteArray& bytes);
};
