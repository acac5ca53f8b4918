#pragma once

#include <QImage>
#include <QProxyStyle>

#include <memory>

// The style of every in-cell button: paints the button from a strip of four
// state cells (normal, hover, pressed, disabled) and draws its count tag.
class QDelegateStyleWidget : public QProxyStyle
{
    Q_OBJECT

public:
    QDelegateStyleWidget();
    ~QDelegateStyleWidget() override;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    virtual void DrawButton(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    virtual void DrawBackground(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    // In-cell buttons show no text.
    virtual void DrawBottonText(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    virtual void DrawDigitalTag(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;

    void setCurrentImage(const QImage& image);
    QImage currentImage() const;
    void setNineSlice(bool nineSlice);
    bool nineSlice() const;

    // The tag text of a count: the number below 100, else "99+".
    static QString digitalTagText(int count);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
