#pragma once

#include "QTKBaseRectImageDraw.h"

#include <QComboBox>

class QComboBoxItemDelegate;
class QTKBaseButton;
class QTKComboboxStyle;

// The program's drop-down list: a combo box drawn over a picture like the
// text field, with an optional drop-down button and a frameless popup whose
// frame, rows, hover and selection are drawn by its own style and delegate.
class QTKSDComboBox : public QComboBox, public QTKBaseRectImageDraw
{
    Q_OBJECT

public:
    explicit QTKSDComboBox(QWidget* parent = nullptr);
    ~QTKSDComboBox() override;

    using QTKBaseRectImageDraw::setBackgroundImage;
    using QTKBaseRectImageDraw::setTextColor;

    // On success the box itself and its list become transparent over the picture.
    bool setBackgroundImage(const QString& path);
    // A missing picture leaves the box without a button.
    void setButtonImage(const QString& path, bool keepSize);
    void setButtonKeepSize(bool keep);
    bool buttonKeepSize() const;
    QTKBaseButton* dropButton() const;
    // A negative left or top is computed once: flush right, vertically centred.
    void setBtnMargins(int left, int top, int right, int bottom);
    void setBtnMargins(const QMargins& margins);
    void resetBtnLocation();

    void setTextColor(const QColor& normal, const QColor& hover, const QColor& pressed, const QColor& disabled);
    void setItemTextColor(const QColor& normal, const QColor& selected);
    void setItemBgColor(const QColor& color);
    void setItemSelectedColor(const QColor& color);
    void setItemTextMargins(int left, int top, int right, int bottom);
    void setItemBorder(int width, const QColor& color);
    void setItemFrameRadius(int radius);
    void setItemRadius(int radius);
    void setAreaColor(const QColor& color);
    void setSeparatorColor(const QColor& color);
    void setItemWidth(int width);
    void setItemMaxWidth(int width);
    void setItemHeight(int height);
    void setItemFont(const QFont& font);
    QComboBoxItemDelegate* comboBoxItemDelegate() const;

    void setDisplayText(const QString& text);
    virtual void setShowText(const QString& text);
    void setEditable(bool editable);

public slots:
    void showPopup() override;
    void drawTextChange(const QString& text);

signals:
    void emitShowPopup();
    void emitClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyLineEditLook();

    struct Private;
    Private* d;
};
