/*
 * Keeps one attribute record per control widget, found by the widget's address.
 */
#include "QChunkControl.h"

void QChunkControl::addControl(QWidget* widget, controlType type)
{
    if (widget)
        m_attributes[widget] = std::make_unique<ControlAttribute>(type);
}

ControlAttribute* QChunkControl::getControlAttribute(QWidget* widget) const
{
    const auto found = m_attributes.find(widget);
    return found == m_attributes.end() ? nullptr : found->second.get();
}
