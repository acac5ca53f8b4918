#include "QOperateWgt.h"

#include "QDeviceStepLook.h"
#include "QInitCtrlStyle.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QStringList>

namespace {

const char kDesignFamily[] = "helvetica neue";
constexpr int kMeasureFontSize = 16;
constexpr int kLinkFontSize = 16;
constexpr int kCountdownFontSize = 50;
constexpr int kCountdownCentreY = 164;
constexpr int kVeilAlpha = 125;
// The step number, its dot and the blank after it.
constexpr int kStepNumberLength = 3;
const char kLinkTarget[] = "4";

QFont designFont(int pixelSize)
{
    QFont font(QString::fromLatin1(kDesignFamily));
    font.setPixelSize(pixelSize);
    return font;
}

int textWidth(const QFontMetrics& metrics, const QString& text)
{
    return metrics.boundingRect(text).width();
}

// The longest start of word that fits, at least one character, never half a
// surrogate pair.
int fittingPrefix(const QFontMetrics& metrics, const QString& word, int width)
{
    int length = 1;
    if (word.at(0).isHighSurrogate() && word.size() > 1)
        length = 2;
    for (int next = length + 1; next <= word.size(); ++next) {
        if (next < word.size() && word.at(next - 1).isHighSurrogate())
            continue;
        if (textWidth(metrics, word.left(next)) > width)
            break;
        length = next;
    }
    return length;
}

} // namespace

QOperateWgt::QOperateWgt(QWidget* parent)
    : QTKWidget(parent, DrawFixed)
{
    m_countdown = new QLabel(this);
    m_countdown->setObjectName(QStringLiteral("countdown"));
    QInitCtrlStyle::InitFont(m_countdown, kCountdownFontSize, false);
    QInitCtrlStyle::InitPalette(m_countdown, Qt::white, QPalette::WindowText);
    m_countdown->hide();
}

void QOperateWgt::setDrawTextBottom(int height)
{
    m_textBand = height;
    update();
}

void QOperateWgt::setTitleFontSize(int pixelSize)
{
    m_fontSize = pixelSize;
    update();
}

void QOperateWgt::setTextLink(bool on)
{
    m_linkMode = on;
    if (!m_linkLabel) {
        m_linkLabel = new QLabel(this);
        m_linkLabel->setObjectName(QStringLiteral("link"));
        QInitCtrlStyle::InitFont(m_linkLabel, kLinkFontSize, false);
        QInitCtrlStyle::InitPalette(m_linkLabel, QDeviceStepLook::kStepText, QPalette::WindowText);
        m_linkLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        connect(m_linkLabel, &QLabel::linkActivated, this, &QOperateWgt::linkActivated);
    }
    resetControlLocation();
    update();
}

void QOperateWgt::setImageMark(bool veiled)
{
    if (veiled == m_veiled)
        return;
    m_veiled = veiled;
    update();
}

void QOperateWgt::setBackwardsShow(bool show)
{
    m_countdown->setVisible(show);
    update();
}

bool QOperateWgt::isBackwardsShow() const
{
    return !m_countdown->isHidden();
}

void QOperateWgt::setBWCount(int count)
{
    m_countdown->setText(QString::number(count));
    m_countdown->adjustSize();
    resetControlLocation();
}

void QOperateWgt::setLogoRect(QRect rect)
{
    m_logoPlacement = rect;
    m_hasLogoPlacement = true;
    QBaseDrawWidget::setLogoRect(rect);
    update();
}

QRect QOperateWgt::textRect() const
{
    return QRect(QPoint(5, height() - m_textBand), QPoint(width() - 6, height() - 1));
}

QString QOperateWgt::splitStringline(const QString& text, int width)
{
    const QFontMetrics metrics(designFont(kMeasureFontSize));
    QStringList words = text.split(QLatin1Char(' '));
    QStringList lines;
    int next = 0;
    while (next < words.size()) {
        QString& first = words[next];
        if (!first.isEmpty() && textWidth(metrics, first) > width) {
            const int length = fittingPrefix(metrics, first, width);
            lines << first.left(length);
            first.remove(0, length);
            if (first.isEmpty())
                ++next;
            continue;
        }
        QString line = first;
        for (++next; next < words.size(); ++next) {
            const QString candidate = line + QLatin1Char(' ') + words.at(next);
            if (textWidth(metrics, candidate) > width)
                break;
            line = candidate;
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

void QOperateWgt::DrawLogo(QPainter& painter)
{
    // The mixin stores the placement it computed; start from the asked one so
    // that a resized step centres its picture again.
    if (m_hasLogoPlacement)
        QBaseDrawWidget::setLogoRect(m_logoPlacement);
    QTKWidget::DrawLogo(painter);
    if (m_veiled)
        painter.fillRect(rect(), QColor(255, 255, 255, kVeilAlpha));
    if (isBackwardsShow())
        drawCountdownDisc(painter);
}

// White digits need a ground of their own over a light picture.
void QOperateWgt::drawCountdownDisc(QPainter& painter)
{
    const QRect number = m_countdown->geometry();
    const int diameter = qMax(number.width(), number.height()) + 24;
    QRect disc(0, 0, diameter, diameter);
    disc.moveCenter(number.center());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor ground = QDeviceStepLook::kAccent;
    ground.setAlpha(220);
    painter.setBrush(ground);
    painter.drawEllipse(disc);
    painter.restore();
}

void QOperateWgt::DrawWgtText(QPainter& painter)
{
    if (m_linkMode)
        return;
    const QRect band(QPoint(2, height() - m_textBand), QPoint(width() - 3, height() - 1));
    painter.save();
    painter.setFont(designFont(m_fontSize));
    painter.setPen(QDeviceStepLook::kStepText);
    painter.drawText(band, Qt::AlignHCenter | Qt::AlignTop, splitStringline(getDlgTitle(), band.width()));
    painter.restore();
}

void QOperateWgt::resetControlLocation()
{
    QTKWidget::resetControlLocation();
    if (m_linkLabel) {
        const QString wrapped = splitStringline(getDlgTitle().mid(kStepNumberLength), width() - 10);
        if (m_linkMode) {
            QString html = wrapped.toHtmlEscaped();
            html.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
            m_linkLabel->setText(QStringLiteral("<a style='color: %1;' href = %2>%3</a>")
                                     .arg(QDeviceStepLook::kAccent.name(), QString::fromLatin1(kLinkTarget), html));
        } else {
            m_linkLabel->setText(wrapped);
        }
        m_linkLabel->setTextFormat(m_linkMode ? Qt::RichText : Qt::PlainText);
        // The step draws its own text when it is not a link; one text is enough.
        m_linkLabel->setVisible(m_linkMode);
        m_linkLabel->adjustSize();
        m_linkLabel->move(5, height() - m_textBand);
    }
    m_countdown->move((width() - m_countdown->width()) / 2, (2 * kCountdownCentreY + 1 - m_countdown->height()) / 2);
}
