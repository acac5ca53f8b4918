/*
 * A menu whose whole look comes from an attribute record owned by its menu style, held in m_style
 * and set up by installOwnedStyle. Each setter writes one attribute field. Colour setters then
 * only repaint. Setters for fields that change row or frame sizes first send a StyleChange event,
 * so Qt measures the rows again, and then repaint. Submenus created from a title are QTKMenu
 * children, so they get the same kind of style, but with their own attribute values.
 */
#include "QTKMenu.h"

#include "QTKMenuStyle.h"
#include "QTKOwnedStyle.h"
#include "QTKPictureFile.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>

QTKMenu::QTKMenu(QWidget* parent)
    : QMenu(parent)
{
    InitMenu();
}

QTKMenu::QTKMenu(const QString& title, QWidget* parent)
    : QMenu(title, parent)
{
    InitMenu();
}

void QTKMenu::InitMenu()
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    installOwnedStyle(this, m_style);
}

QAction* QTKMenu::addMenu(QTKMenu* menu)
{
    return QMenu::addMenu(menu);
}

QTKMenu* QTKMenu::addMenu(const QString& title)
{
    // Parented to this menu, so Qt deletes the submenu together with it.
    auto* menu = new QTKMenu(title, this);
    QMenu::addMenu(menu);
    return menu;
}

QTKMenu* QTKMenu::addMenu(const QIcon& icon, const QString& title)
{
    QTKMenu* menu = addMenu(title);
    menu->setIcon(icon);
    return menu;
}

void QTKMenu::setStyleAttribute(QTKMenuStyleAttribute* attribute)
{
    if (!attribute)
        return;
    *m_style->attribute() = *attribute;
    styleChanged();
}

QTKMenuStyleAttribute* QTKMenu::styleAttribute() const
{
    return m_style->attribute();
}

void QTKMenu::styleChanged()
{
    // Sent synchronously, so QMenu refreshes its layout from the new attributes before update
    // schedules the repaint.
    QEvent change(QEvent::StyleChange);
    QCoreApplication::sendEvent(this, &change);
    update();
}

template <typename T>
void QTKMenu::changeAttribute(T QTKMenuStyleAttribute::*field, const T& value, bool remeasure)
{
    // Writes through the pointer to member, for example &QTKMenuStyleAttribute::itemWidth; callers
    // pass remeasure as true for the frame width, item width, item height, frame radius and
    // separator height.
    m_style->attribute()->*field = value;
    if (remeasure)
        styleChanged();
    else
        update();
}

void QTKMenu::setBackgroundImage(const QString& path, bool nineSlice)
{
    QImage picture;
    // A missing file leaves a null image, which drawPrimitive treats as no background picture,
    // falling back to the rounded or flat frame.
    if (QFile::exists(path))
        picture.load(path);
    m_style->attribute()->backgroundImage = picture;
    m_backgroundNineSlice = nineSlice;
    update();
}

bool QTKMenu::isBackgroundNineSlice() const
{
    return m_backgroundNineSlice;
}

void QTKMenu::setRadioImage(const QString& path)
{
    m_style->attribute()->radioImage = QTKPictureFile::load(path);
    update();
}

void QTKMenu::setCheckStateImage(const QString& checkedPath, const QString& uncheckedPath)
{
    m_style->attribute()->checkedImage = QTKPictureFile::load(checkedPath);
    m_style->attribute()->uncheckedImage = QTKPictureFile::load(uncheckedPath);
    update();
}

void QTKMenu::setFrameWidth(int width)
{
    changeAttribute(&QTKMenuStyleAttribute::frameWidth, width, true);
}

void QTKMenu::setFrameColor(const QColor& color)
{
    changeAttribute(&QTKMenuStyleAttribute::frameColor, color, false);
}

void QTKMenu::setAreaColor(const QColor& color)
{
    changeAttribute(&QTKMenuStyleAttribute::areaColor, color, false);
}

void QTKMenu::setItemColor(const QColor& color)
{
    changeAttribute(&QTKMenuStyleAttribute::itemColor, color, false);
}

void QTKMenu::setItemTextColor(const QColor& color)
{
    changeAttribute(&QTKMenuStyleAttribute::itemTextColor, color, false);
}

void QTKMenu::setItemSelectColor(const QColor& color)
{
    changeAttribute(&QTKMenuStyleAttribute::itemSelectColor, color, false);
}

void QTKMenu::setItemTextSelectColor(const QColor& color)
{
    changeAttribute(&QTKMenuStyleAttribute::itemTextSelectColor, color, false);
}

void QTKMenu::setItemEabledColor(const QColor& color)
{
    changeAttribute(&QTKMenuStyleAttribute::itemEabledColor, color, false);
}

void QTKMenu::setItemTextEabledColor(const QColor& color)
{
    changeAttribute(&QTKMenuStyleAttribute::itemTextEabledColor, color, false);
}

void QTKMenu::setSeparatorColor(const QColor& color)
{
    changeAttribute(&QTKMenuStyleAttribute::separatorColor, color, false);
}

void QTKMenu::setItemWidth(int width)
{
    changeAttribute(&QTKMenuStyleAttribute::itemWidth, width, true);
}

void QTKMenu::setItemHeight(int height)
{
    changeAttribute(&QTKMenuStyleAttribute::itemHeight, height, true);
}

void QTKMenu::setFrameRadius(int radius)
{
    // The frame radius also sets the vertical menu margin in the style, so the menu must be
    // measured again.
    changeAttribute(&QTKMenuStyleAttribute::frameRadius, radius, true);
}

void QTKMenu::setItemRadius(int radius)
{
    changeAttribute(&QTKMenuStyleAttribute::itemRadius, radius, false);
}

void QTKMenu::setSeparatorItemHeight(int height)
{
    changeAttribute(&QTKMenuStyleAttribute::separatorItemHeight, height, true);
}
