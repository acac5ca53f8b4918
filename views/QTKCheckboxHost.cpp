/*
 * Forwards the check-box settings to its one QTKDelegateCheckbox member, which owns the loaded
 * images, the box size, the position and the click margins. Only the enable flag is kept here.
 */
#include "QTKCheckboxHost.h"

QTKCheckboxHost::QTKCheckboxHost(QPoint defaultPos)
    : m_checkbox(defaultPos)
{
}

void QTKCheckboxHost::setCheckboxEnable(bool enable) { m_enabled = enable; }
bool QTKCheckboxHost::checkboxEnable() const { return m_enabled; }

void QTKCheckboxHost::setCheckboxImage(QString unchecked, QString partially, QString checked)
{
    // The box's width and height follow the checked image, so the size changes only when a
    // non-empty checked path is given.
    m_checkbox.setImages(unchecked, partially, checked);
}

// The returned images belong to the member and are freed when setCheckboxImage loads new ones, so
// callers must not keep these pointers.
QImage* QTKCheckboxHost::unCheckedImage() const { return m_checkbox.unCheckedImage(); }
QImage* QTKCheckboxHost::partiallyImage() const { return m_checkbox.partiallyImage(); }
QImage* QTKCheckboxHost::checkedImage() const { return m_checkbox.checkedImage(); }
int QTKCheckboxHost::checkboxWidth() const { return m_checkbox.width(); }
int QTKCheckboxHost::checkboxHeight() const { return m_checkbox.height(); }
// The same value is used for all four sides: 3 makes the click area 6 pixels wider and 6 taller
// than the box.
void QTKCheckboxHost::setCheckboxOffest(int offset) { m_checkbox.setOffsets(offset, offset, offset, offset); }

void QTKCheckboxHost::setCheckboxOffest(int left, int top, int right, int bottom)
{
    m_checkbox.setOffsets(left, top, right, bottom);
}

void QTKCheckboxHost::getCheckboxOffest(int& left, int& top, int& right, int& bottom) const
{
    m_checkbox.offsets(left, top, right, bottom);
}

void QTKCheckboxHost::setCheckboxPos(QPoint pos) { m_checkbox.setPos(pos); }
QPoint QTKCheckboxHost::checkboxPos() const { return m_checkbox.pos(); }
const QTKDelegateCheckbox& QTKCheckboxHost::checkbox() const { return m_checkbox; }
