#pragma once

#include "QTKBaseControlStyle.h"
#include "QTKProjectPalette.h"
#include "TKUiDefine.h"

#include <QMap>
#include <QObject>
#include <QString>

class QWidget;

// The process-wide registry of control styles by type and tag ("Common" when no
// tag is given) and the project palette. The shell fills it once at start-up;
// controls that want the product's look ask it to style them.
class QTKInitStyleManager : public QObject
{
    Q_OBJECT

public:
    static QTKInitStyleManager* getInstance();
    static void releaseInstance();

    static QString defaultTag();

    void setControlStyleFun(TK_UI::TKControlStyleType type, QTKBaseControlStyle::StyleFunction function,
                            QString tag = QString());
    QTKBaseControlStyle::StyleFunction getControlStyleFun(TK_UI::TKControlStyleType type, QString tag = QString()) const;
    // Styles widget with the registered function; false, with a warning naming
    // note, when there is no widget or no function.
    static bool InitStyle(QWidget* widget, TK_UI::TKControlStyleType type, QString tag = QString(),
                          QString note = QString());

    QTKBaseControlStyle* controlStyle(TK_UI::TKControlStyleType type) const;
    QTKBaseControlStyle* addControlStyle(TK_UI::TKControlStyleType type);
    bool removeControlStyle(TK_UI::TKControlStyleType type);
    void releaseAll();
    void printStlye(bool onlyMissing) const;

    QTKProjectPalette projectPalette() const;
    void setProjectPalette(QTKProjectPalette& palette);

private:
    QTKInitStyleManager() = default;
    ~QTKInitStyleManager() override;

    QMap<TK_UI::TKControlStyleType, QTKBaseControlStyle*> m_styles;
    QTKProjectPalette m_palette;

    static QTKInitStyleManager* s_instance;
};
