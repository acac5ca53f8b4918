/*
 * Keeps one map from tag name to style function for a single control type, with lookup, removal
 * and a debug listing; looking up an unknown tag gives nullptr.
 */
#include "QTKBaseControlStyle.h"

#include <QDebug>

QTKBaseControlStyle::QTKBaseControlStyle(QObject* parent)
    : QObject(parent)
{
}

void QTKBaseControlStyle::setControlType(TK_UI::TKControlStyleType type) { m_type = type; }
TK_UI::TKControlStyleType QTKBaseControlStyle::getControlType() const { return m_type; }

void QTKBaseControlStyle::addStyle(QString tag, StyleFunction function)
{
    // value() yields nullptr for an absent tag, so the warning fires only when a non-null function
    // is already stored; a tag that holds nullptr is replaced without a warning.
    if (m_styles.value(tag))
        qWarning("QTKBaseControlStyle::addStyle: type(%d),tagName(%s) Style is exit! will cover old!", int(m_type),
                 tag.toLocal8Bit().constData());
    m_styles.insert(tag, function);
}

QTKBaseControlStyle::StyleFunction QTKBaseControlStyle::styleFunction(QString tag) const
{
    return m_styles.value(tag, nullptr);
}

bool QTKBaseControlStyle::removeStyle(QString tag) { return m_styles.remove(tag) > 0; }

void QTKBaseControlStyle::printStlye(bool onlyMissing) const
{
    qDebug("ControlStyle Type:%d", int(m_type));
    int index = 0;
    for (auto it = m_styles.cbegin(); it != m_styles.cend(); ++it) {
        // index advances only for printed entries, so the numbers stay consecutive when entries
        // are filtered out.
        if (onlyMissing && it.value())
            continue;
        qDebug("index(%d),tagName(%s), fun(%p)", index++, it.key().toLocal8Bit().constData(),
               reinterpret_cast<void*>(it.value()));
    }
}
