#pragma once

#include "QTKDelegateCheckbox.h"

// The check-box settings of a delegate that paints one kind of box.
class QTKCheckboxHost
{
public:
    explicit QTKCheckboxHost(QPoint defaultPos);
    virtual ~QTKCheckboxHost() = default;

    // Gates the check click, not the drawing.
    void setCheckboxEnable(bool enable);
    bool checkboxEnable() const;
    void setCheckboxImage(QString unchecked, QString partially, QString checked);
    QImage* unCheckedImage() const;
    QImage* partiallyImage() const;
    QImage* checkedImage() const;
    int checkboxWidth() const;
    int checkboxHeight() const;
    // How far the clickable area reaches beyond the box.
    void setCheckboxOffest(int offset);
    void setCheckboxOffest(int left, int top, int right, int bottom);
    void getCheckboxOffest(int& left, int& top, int& right, int& bottom) const;
    // From the cell's top-left; x = -1 means 5, y = -1 means centred.
    void setCheckboxPos(QPoint pos);
    QPoint checkboxPos() const;

protected:
    const QTKDelegateCheckbox& checkbox() const;

private:
    QTKDelegateCheckbox m_checkbox;
    bool m_enabled = true;
};
