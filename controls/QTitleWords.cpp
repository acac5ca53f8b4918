/*
 * Keeps wrapped titles from splitting words of scripts written without spaces: joined puts a word
 * joiner between each pair of characters that joins accepts, linesOf lays text out paragraph by
 * paragraph as a word-wrapping label would, and setText tries pixel sizes downward until the
 * joined text fits; fits and wordSplitAt read that same layout.
 */
#include "QTitleWords.h"

#include <QFont>
#include <QLabel>
#include <QTextLayout>

namespace {

constexpr QChar kWordJoiner(0x2060);
constexpr QChar kProlongedSoundMark(0x30FC);
// The smallest step is this much below the title's own size.
constexpr int kSmallestStepBelow = 6;
constexpr int kStep = 2;

bool withoutSpaces(QChar c)
{
    switch (c.script()) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
        return true;
    default:
        // Unicode counts the katakana length mark as common to both kanas.
        return c == kProlongedSoundMark;
    }
}

} // namespace

bool QTitleWords::joins(QChar before, QChar after)
{
    return before.isLetterOrNumber() && after.isLetterOrNumber() && (withoutSpaces(before) || withoutSpaces(after));
}

QString QTitleWords::joined(const QString& text)
{
    QString result;
    result.reserve(text.size() * 2);
    for (int i = 0; i < text.size(); ++i) {
        // Example: three Han characters become character, joiner, character, joiner, character;
        // Latin letters get no joiner, as neither is of such a script.
        if (i > 0 && joins(text.at(i - 1), text.at(i)))
            result += kWordJoiner;
        result += text.at(i);
    }
    return result;
}

struct QTitleWords::Lines
{
    // Where each wrapped line but a paragraph's first begins, in the text.
    QList<int> wraps;
    bool fitting = true;
};

QTitleWords::Lines QTitleWords::linesOf(const QString& text, const QFont& font, int width)
{
    Lines lines;
    // offset is where the current paragraph starts in the whole text; the + 1 below counts the
    // newline that split removed.
    int offset = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // A line wider than the width holds a piece with no break inside; one such line makes
            // the whole text not fit.
            lines.fitting = lines.fitting && line.naturalTextWidth() <= width;
            if (line.textStart() > 0)
                lines.wraps << offset + line.textStart();
        }
        layout.endLayout();
        offset += paragraph.size() + 1;
    }
    return lines;
}

bool QTitleWords::fits(const QString& text, const QFont& font, int width)
{
    return linesOf(text, font, width).fitting;
}

int QTitleWords::wordSplitAt(const QString& text, const QFont& font, int width)
{
    for (int start : linesOf(text, font, width).wraps) {
        const QChar before = text.at(start - 1);
        const QChar after = text.at(start);
        if (before == kWordJoiner || after == kWordJoiner || joins(before, after))
            return start;
    }
    return -1;
}

void QTitleWords::setText(QLabel* label, const QString& text, int pixelSize)
{
    const QString whole = joined(text);
    const int width = label->contentsRect().width();
    QFont font = label->font();
    // Example with pixelSize 20: tries 20, 18, 16 and 14; if none fits, size stops at 12, below
    // the smallest step.
    int size = pixelSize;
    for (; size >= pixelSize - kSmallestStepBelow; size -= kStep) {
        font.setPixelSize(size);
        if (fits(whole, font, width))
            break;
    }
    const bool found = size >= pixelSize - kSmallestStepBelow;
    font.setPixelSize(found ? size : pixelSize);
    label->setFont(font);
    // Without a fitting size the unjoined text is shown, which the label may break between any
    // letters.
    label->setText(found ? whole : text);
}
