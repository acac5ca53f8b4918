#pragma once

#include <QList>
#include <Qt>

#include <memory>

class QTKStyleButton;
class QTKStyleProgress;
class QWidget;

// The in-cell controls of one column, in drawing order, with their layout.
// The page owns the widgets and the group.
class QDelegateControl
{
public:
    explicit QDelegateControl(int column);
    ~QDelegateControl();
    QDelegateControl(const QDelegateControl&) = delete;
    QDelegateControl& operator=(const QDelegateControl&) = delete;

    // Both append and return true; null is refused.
    bool addButton(QTKStyleButton* button);
    bool addProgress(QTKStyleProgress* progress);
    QList<QWidget*> getDrawWidgetList() const;
    int count() const;
    QWidget* widgetFromIndex(int index) const;

    int column() const;
    void setDrawAlignment(Qt::Alignment alignment);
    Qt::Alignment drawAlignment() const;
    void setDrawSpacing(int spacing);
    int drawSpacing() const;
    void setDrawWidth(int width);
    int drawWidth() const;
    void setDrawHeight(int height);
    int drawHeight() const;
    int allWidgetWidth() const;
    void refreshAllWidgetWidth();
    // Drawn only on the hovered row.
    void setHoverShow(bool hoverOnly);
    bool hoverShow() const;
    // The delegate leaves the drawing to the page.
    void setCustomDraw(bool custom);
    bool customDraw() const;
    void setCtrlLeftOffset(int offset);
    int getCtrlLeftOffset() const;

private:
    bool append(QWidget* widget);

    struct Private;
    std::unique_ptr<Private> d;
};
