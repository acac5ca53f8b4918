#pragma once

#include <QString>

// One analytics event of the event table; the label is set per send.
struct QTKGAInfo {
    int id = 0;
    bool enable = true;
    QString type;
    QString name;
    QString describe;
    QString label;
};
