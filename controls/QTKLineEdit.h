#pragma once

#include "QTKBaseRectImageDraw.h"

#include <QLineEdit>

class QTKLineEditPrivate;

// The program's text field: transparent over a nine-sliced picture, with an
// error look, a placeholder in a colour of its own and a wheel policy.
class QTKLineEdit : public QLineEdit, public QTKBaseRectImageDraw
{
    Q_OBJECT

public:
    explicit QTKLineEdit(QWidget* parent = nullptr);
    ~QTKLineEdit() override;

    using QLineEdit::alignment;
    using QTKBaseRectImageDraw::setBackgroundImage;

    // On success the field itself becomes transparent over the picture.
    bool setBackgroundImage(const QString& path);
    // Digits only, at least one of them not 0.
    void onlyInputNumber();
    // Button mode also shows the pressed look while the field has focus.
    void setBtnMode(bool on);
    void setAlignment(Qt::Alignment alignment);
    void setPalette(const QPalette& palette);

    // A placeholder drawn by the field itself while it is empty and unfocused.
    void setCustomPlaceholderText(const QString& text);
    QString customPlaceholderText() const;
    void setCustomPlaceholderColor(const QColor& color);
    QColor customPlaceholderColor() const;

    // With active set, the placeholder shows in the colour while the field is
    // empty and unfocused.
    void setPlaceholderTextColor(const QColor& color, bool active);
    void setPlaceholderText(const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void setTextColorOfPalette(const QColor& color);

    QTKLineEditPrivate* d;
};
