/*
 * Keeps one lazily created manager that holds one style object per control type, and each style
 * object maps tags to style functions. An empty tag is replaced by the default tag in every entry
 * point. Registering creates the per-type object on first use, lookup returns null when the type
 * or tag is missing, and InitStyle applies the function it finds to a widget. The manager owns
 * every style object and deletes them in releaseAll, which its destructor also runs.
 */
#include "QTKInitStyleManager.h"

#include <QWidget>

QTKInitStyleManager* QTKInitStyleManager::s_instance = nullptr;

namespace {

QString tagOrDefault(const QString& tag) { return tag.isEmpty() ? QTKInitStyleManager::defaultTag() : tag; }

} // namespace

QTKInitStyleManager* QTKInitStyleManager::getInstance()
{
    // Created on first call; releaseInstance resets the pointer, so the next call builds a fresh,
    // empty manager.
    if (!s_instance)
        s_instance = new QTKInitStyleManager;
    return s_instance;
}

void QTKInitStyleManager::releaseInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

QString QTKInitStyleManager::defaultTag() { return QStringLiteral("Common"); }

QTKInitStyleManager::~QTKInitStyleManager() { releaseAll(); }

void QTKInitStyleManager::setControlStyleFun(TK_UI::TKControlStyleType type,
                                             QTKBaseControlStyle::StyleFunction function, QString tag)
{
    // Reuses the existing per-type object, so a second tag for the same type is added to it
    // instead of replacing it.
    QTKBaseControlStyle* style = controlStyle(type);
    if (!style) {
        style = new QTKBaseControlStyle;
        style->setControlType(type);
        m_styles.insert(type, style);
    }
    style->addStyle(tagOrDefault(tag), function);
}

QTKBaseControlStyle::StyleFunction QTKInitStyleManager::getControlStyleFun(TK_UI::TKControlStyleType type,
                                                                           QString tag) const
{
    const QTKBaseControlStyle* style = controlStyle(type);
    return style ? style->styleFunction(tagOrDefault(tag)) : nullptr;
}

bool QTKInitStyleManager::InitStyle(QWidget* widget, TK_UI::TKControlStyleType type, QString tag, QString note)
{
    if (!widget) {
        qWarning("QTKInitStyleManager::InitStyle: wgt is empty!");
        return false;
    }
    const QString usedTag = tagOrDefault(tag);
    // Goes through the singleton, so this creates an empty manager if nothing was registered yet.
    const QTKBaseControlStyle::StyleFunction function = getInstance()->getControlStyleFun(type, usedTag);
    if (function) {
        function(widget);
        return true;
    }
    qWarning("Warning!!!QTKInitStyleManager::InitStyle:type(%d)tagName(%s) StyleFun not configured!note(%s)", int(type),
             usedTag.toLocal8Bit().constData(), note.toLocal8Bit().constData());
    return false;
}

QTKBaseControlStyle* QTKInitStyleManager::controlStyle(TK_UI::TKControlStyleType type) const
{
    return m_styles.value(type, nullptr);
}

QTKBaseControlStyle* QTKInitStyleManager::addControlStyle(TK_UI::TKControlStyleType type)
{
    // Unlike setControlStyleFun, this deletes any style already registered for the type, dropping
    // all of its tags.
    delete m_styles.take(type);
    auto* style = new QTKBaseControlStyle;
    style->setControlType(type);
    m_styles.insert(type, style);
    return style;
}

bool QTKInitStyleManager::removeControlStyle(TK_UI::TKControlStyleType type)
{
    QTKBaseControlStyle* style = m_styles.take(type);
    delete style;
    return style != nullptr;
}

void QTKInitStyleManager::releaseAll()
{
    qDeleteAll(m_styles);
    m_styles.clear();
}

void QTKInitStyleManager::printStlye(bool onlyMissing) const
{
    for (const QTKBaseControlStyle* style : m_styles)
        style->printStlye(onlyMissing);
}

QTKProjectPalette QTKInitStyleManager::projectPalette() const { return m_palette; }

void QTKInitStyleManager::setProjectPalette(QTKProjectPalette& palette) { m_palette = palette; }
