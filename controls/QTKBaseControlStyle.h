#pragma once

#include "TKUiDefine.h"

#include <QMap>
#include <QObject>
#include <QString>

// The style functions of one control type, by tag name. A style function gives a
// widget (passed as void*) its pictures, fonts, colours and sizes.
class QTKBaseControlStyle : public QObject
{
    Q_OBJECT

public:
    using StyleFunction = void (*)(void*);

    explicit QTKBaseControlStyle(QObject* parent = nullptr);

    void setControlType(TK_UI::TKControlStyleType type);
    TK_UI::TKControlStyleType getControlType() const;

    // Stores the function under the tag; an existing one is replaced after a warning.
    void addStyle(QString tag, StyleFunction function);
    StyleFunction styleFunction(QString tag) const;
    bool removeStyle(QString tag);
    // Debug listing: only tags without a function when onlyMissing is set.
    void printStlye(bool onlyMissing) const;

private:
    QMap<QString, StyleFunction> m_styles;
    TK_UI::TKControlStyleType m_type = TK_UI::TKStyleNone;
};
