#include "QOperateWgt.h"

#include "QDeviceStepLook.h"
#include "QInitCtrlStyle.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QStringList>

#include <algorithm>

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

QFont operateFont(int pixelSize)
{
    QFont font(QString::fromLatin1(kDesignFamily));
    font.setPixelSize(pixelSize);
    return font;
}

int textWidth(const QFontMetrics& metrics, const QString& text)
{
    return metrics.boundingRect(text).width();
}

// Chinese, Japanese and Korean characters: their text breaks between any two.
bool isCjk(QChar c)
{
    switch (c.script()) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
        return true;
    default:
        return false;
    }
}

bool breaksAnywhere(const QString& word)
{
    return std::any_of(word.begin(), word.end(), isCjk);
}

bool isLatinLetter(QChar c)
{
    return c.isLetterOrNumber() && !isCjk(c);
}

// Punctuation that never starts a line of such text.
bool closesText(QChar c)
{
    static const QString closers = QStringLiteral("。、，．！？：；）」』】〉》”’・ー");
    return closers.contains(c);
}

// How much of the start of word fits after lead (at least one character when
// lead is empty), never half a surrogate pair; closing punctuation that would
// start the next line takes the character before it along.
int fittingPrefix(const QFontMetrics& metrics, const QString& lead, const QString& word, int width)
{
    int length = 0;
    for (int next = 1; next <= word.size(); ++next) {
        if (next < word.size() && word.at(next - 1).isHighSurrogate())
            continue;
        if (textWidth(metrics, lead + word.left(next)) > width)
            break;
        length = next;
    }
    if (lead.isEmpty() && length == 0)
        return word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
    // A Latin name inside such text ("Apple ID") stays whole where it can.
    int kept = length;
    while (kept > 0 && kept < word.size() && isLatinLetter(word.at(kept - 1)) && isLatinLetter(word.at(kept)))
        --kept;
    if (kept > 0 || !lead.isEmpty())
        length = kept;
    while (length > 1 && length < word.size() && closesText(word.at(length)))
        --length;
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
    const QFontMetrics metrics(operateFont(kMeasureFontSize));
    QStringList words = text.split(QLatin1Char(' '));
    QStringList lines;
    int next = 0;
    while (next < words.size()) {
        QString& first = words[next];
        if (!first.isEmpty() && textWidth(metrics, first) > width) {
            const int length = fittingPrefix(metrics, QString(), first, width);
            lines << first.left(length);
            first.remove(0, length);
            if (first.isEmpty())
                ++next;
            continue;
        }
        QString line = first;
        for (++next; next < words.size(); ++next) {
            const QString candidate = line + QLatin1Char(' ') + words.at(next);
            if (textWidth(metrics, candidate) <= width) {
                line = candidate;
                continue;
            }
            // A word of a script that breaks anywhere fills the line first.
            QString& word = words[next];
            if (breaksAnywhere(word)) {
                const QString lead = line + QLatin1Char(' ');
                const int length = fittingPrefix(metrics, lead, word, width);
                if (length > 0) {
                    line = lead + word.left(length);
                    word.remove(0, length);
                }
            }
            break;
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
    const int width = this->width() - 4;
    const QString text = splitStringline(getDlgTitle(), width);
    const QFont font = operateFont(m_fontSize);
    const int flags = Qt::AlignHCenter | Qt::AlignTop;
    // A longer translation must not be cut at the bottom edge: its band grows upwards.
    const int needed = QFontMetrics(font).boundingRect(QRect(0, 0, width, height()), flags, text).height();
    const QRect band(QPoint(2, height() - qMax(m_textBand, needed)), QPoint(this->width() - 3, height() - 1));
    painter.save();
    painter.setFont(font);
    painter.setPen(QDeviceStepLook::kStepText);
    painter.drawText(band, flags, text);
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
        m_linkLabel->move(5, height() - qMax(m_textBand, m_linkLabel->height()));
    }
    m_countdown->move((width() - m_countdown->width()) / 2, (2 * kCountdownCentreY + 1 - m_countdown->height()) / 2);
}
