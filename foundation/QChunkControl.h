#pragma once

#include <QString>

#include <map>
#include <memory>

// Only the address of a control is kept here; the item views own the widgets.
class QWidget;

// Kind of an in-cell control.
enum controlType {
    ControlButton = 0,
    ControlProgress = 1
};

// How one in-cell control behaves on one row.
struct ControlAttribute
{
    explicit ControlAttribute(controlType controlKind) : type(controlKind) {}

    bool hidden = false;       // takes no room and is not drawn on this row
    double value = 0.0;        // progress of a progress control
    bool hoverOnly = false;    // drawn and clickable only on the hovered row
    bool enabled = true;       // false: drawn disabled, clicks are not delivered
    QString toolTip;           // replaces the control's own tool tip when set
    controlType type;
    int digitalTag = 0;        // count tag shown on a button
};

// The in-cell controls of one row: an attribute record per control widget.
class QChunkControl
{
public:
    QChunkControl() = default;
    QChunkControl(const QChunkControl&) = delete;
    QChunkControl& operator=(const QChunkControl&) = delete;

    // A fresh record for the widget, replacing one stored before; null is ignored.
    void addControl(QWidget* widget, controlType type);
    ControlAttribute* getControlAttribute(QWidget* widget) const;

private:
    std::map<QWidget*, std::unique_ptr<ControlAttribute>> m_attributes;
};
