#pragma once

#include <QRect>
#include <QString>
#include <QVariant>

#include <memory>

class QAbstractButton;
class QImage;
class QPainter;
class QPaintEvent;

// Paints a check box from three pictures stored at twice their size (checked,
// unchecked, partly checked), with an optional icon and the text beside the
// picture. Not a QObject: the check box widget forwards its events here.
class QTKBaseBoxDraw
{
public:
    // How the state picks a picture.
    enum enumBoxType {
        BoxTriState = 0,      // follows checkState()
        BoxTwoState = 1,      // follows isChecked()
        BoxAlwaysChecked = 2  // any other value: always the checked picture
    };

    QTKBaseBoxDraw(QAbstractButton* owner, enumBoxType boxType);
    virtual ~QTKBaseBoxDraw();

    // Does nothing when the checked picture does not exist; the partial path may be empty.
    void setCheckImage(const QString& checked, const QString& unchecked, const QString& partial, bool reserved,
                       bool hasDisabledCell);
    void setCheckImage(QImage* checked, QImage* unchecked, QImage* partial, bool reserved, bool hasDisabledCell,
                       bool copy);

    void setBtnIcon(const QString& path);
    void setIconRect(const QRect& rect);
    void setTextRect(const QRect& rect);
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const;
    void setData(const QVariant& data);
    QVariant getData() const;
    void setBgFillMode(bool on);
    void setCheckImageTopAlignment(bool on);

    bool isCustomDraw() const;
    QRect checkRect() const;
    QRect textRect() const;

    void adjustSize();
    void paintEvent(QPaintEvent* event);

protected:
    virtual void DrawCheckImage(QPainter& painter);
    virtual void DrawIconImage(QPainter& painter);
    virtual void DrawCheckText(QPainter& painter);

private:
    struct Private;

    void releaseImages();
    int checkImageTop(int pictureHeight) const;
    QImage* imageForState() const;

    std::unique_ptr<Private> d;
};
