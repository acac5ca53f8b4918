#pragma once

#include "QTKWidget.h"

class QLabel;

// One numbered step of a device prompt: its picture as the logo, its text
// wrapped into a band at the bottom, optionally a large countdown over the
// picture, a veil when it is not the current step, and in link mode its text
// as a clickable link. The text is the mixin's title (setDlgTitle).
class QOperateWgt : public QTKWidget
{
    Q_OBJECT

public:
    explicit QOperateWgt(QWidget* parent = nullptr);

    // The height of the text band at the bottom.
    void setDrawTextBottom(int height);
    int drawTextBottom() const { return m_textBand; }
    void setTitleFontSize(int pixelSize);
    int titleFontSize() const { return m_fontSize; }

    // The first call creates the link label, whose activation the step re-emits.
    void setTextLink(bool on);
    bool isTextLink() const { return m_linkMode; }

    // The veil over a step that is not the current one.
    void setImageMark(bool veiled);
    bool isImageMark() const { return m_veiled; }

    void setBackwardsShow(bool show);
    bool isBackwardsShow() const;
    void setBWCount(int count);

    // Where the picture is drawn: -1 centres it on that axis, an empty size
    // takes half the picture's pixel size. Kept, so that the picture is placed
    // anew whenever the step is resized.
    void setLogoRect(QRect rect);

    QRect textRect() const;

    // The text with line breaks put in so that every line fits width pixels,
    // measured in the 16-pixel design font: at blanks where it can, inside a
    // word that is wider than the line by itself.
    static QString splitStringline(const QString& text, int width);

    void DrawLogo(QPainter& painter) override;
    void DrawWgtText(QPainter& painter) override;
    void resetControlLocation() override;

signals:
    void linkActivated(QString link);

private:
    void drawCountdownDisc(QPainter& painter);

    int m_textBand = 100;
    int m_fontSize = 14;
    bool m_linkMode = false;
    QLabel* m_linkLabel = nullptr;
    bool m_veiled = false;
    QLabel* m_countdown = nullptr;
    QRect m_logoPlacement;
    bool m_hasLogoPlacement = false;
};
