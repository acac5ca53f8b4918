#pragma once

#include "QTKMenuStyleAttribute.h"

#include <QMenu>
#include <QPointer>

class QTKMenuStyle;

// The program's pop-up menu: frameless and translucent, its whole look drawn
// by its own style. Qt's keyboard navigation and shortcuts stay as they are.
class QTKMenu : public QMenu
{
    Q_OBJECT

public:
    explicit QTKMenu(QWidget* parent = nullptr);
    QTKMenu(const QString& title, QWidget* parent = nullptr);

    // Gives the menu its window flags and a fresh style again.
    void InitMenu();

    QAction* addMenu(QTKMenu* menu);
    QTKMenu* addMenu(const QString& title);
    QTKMenu* addMenu(const QIcon& icon, const QString& title);

    void setStyleAttribute(QTKMenuStyleAttribute* attribute);
    QTKMenuStyleAttribute* styleAttribute() const;

    void setBackgroundImage(const QString& path, bool nineSlice);
    bool isBackgroundNineSlice() const;
    void setRadioImage(const QString& path);
    void setCheckStateImage(const QString& checkedPath, const QString& uncheckedPath);

    void setFrameWidth(int width);
    void setFrameColor(const QColor& color);
    void setAreaColor(const QColor& color);
    void setItemColor(const QColor& color);
    void setItemTextColor(const QColor& color);
    void setItemSelectColor(const QColor& color);
    void setItemTextSelectColor(const QColor& color);
    void setItemEabledColor(const QColor& color);
    void setItemTextEabledColor(const QColor& color);
    void setSeparatorColor(const QColor& color);
    void setItemWidth(int width);
    void setItemHeight(int height);
    void setFrameRadius(int radius);
    void setItemRadius(int radius);
    void setSeparatorItemHeight(int height);

private:
    // Rows are measured again and the menu repainted with the new settings.
    void styleChanged();
    template <typename T>
    void changeAttribute(T QTKMenuStyleAttribute::*field, const T& value, bool remeasure);

    QPointer<QTKMenuStyle> m_style;
    bool m_backgroundNineSlice = true;
};
