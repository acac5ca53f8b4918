#pragma once

#include <QColor>
#include <QImage>
#include <QModelIndex>
#include <QPoint>
#include <QPushButton>
#include <QSize>

#include <memory>

class QDelegateStyleWidget;

// A button painted inside a cell by the item delegates: never shown itself,
// it is the template for painting (state strip, position, count tag) and the
// sender of the row's click.
class QTKStyleButton : public QPushButton
{
    Q_OBJECT

public:
    // 0 normal, 1 hover, 2 pressed.
    enum ButtonState { StateNormal = 0, StateHover = 1, StatePressed = 2 };

    explicit QTKStyleButton(QWidget* parent = nullptr);
    ~QTKStyleButton() override;

    // A strip of four state cells, stored at twice its size; the button takes
    // the size of one cell. False (and nothing changed) when the normal image is
    // missing; a missing selected image is the normal one.
    bool setButtonImage(QString normalPath, QString selectedPath, bool nineSlice);
    bool setButtonImage(QImage& normal, QImage& selected, bool nineSlice);
    // Paints with the selected (row selected) or the normal strip.
    void SetBgSelected(bool selected);
    void clickWidgt(const QModelIndex& index);

    void setColumn(int column);
    int getColumn() const;
    void setShow(bool show);
    bool isShow() const;
    void setBtnState(int state);
    int getBtnState() const;
    void setPos(QPoint pos);
    QPoint getPos() const;
    void setTableViewPosEnable(bool enable);
    bool getTableViewPosEnable() const;
    void setBgHoverFollowSelected(bool follow);
    bool getBgHoverFollwSelected() const;
    // A count shown in a round tag on the top-right corner; 0 or less shows none.
    void setDigitaTag(int count);
    int getDigitaTag() const;
    void setTagPosOffset(QPoint offset);
    QPoint getTagPosOffset() const;
    void setTagDrawSize(QSize size);
    QSize getTagDrawSize() const;
    void setTagPixelSize(int pixelSize);
    int getTagPixelSize() const;
    void setTagBgColor(QColor color);
    QColor getTagBgColor() const;
    void setTagTextColor(QColor color);
    QColor getTagTextColor() const;

signals:
    void emitClickIndex(QModelIndex index);

private:
    bool applyImages(QImage normal, QImage selected, bool nineSlice);

    struct Private;
    std::unique_ptr<Private> d;
};
