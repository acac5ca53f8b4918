#pragma once

#include <QChar>
#include <QString>

class QFont;
class QLabel;

// A wrapped title's words kept whole. Chinese and Japanese are written
// without spaces and may break between any two letters, which splits their
// words ("エクスポー/ト"); a title breaks only at its spaces and after its
// punctuation, and takes a smaller font step where a piece is wider than
// its line.
class QTitleWords
{
    struct Lines;
    static Lines linesOf(const QString& text, const QFont& font, int width);

public:
    // True when a line must not end between these two characters: both are
    // letters or digits and one is of a script written without spaces.
    static bool joins(QChar before, QChar after);
    // The text with a word joiner between every two characters that join.
    static QString joined(const QString& text);
    // True when every line of the text, wrapped as a label wraps it, fits the width.
    static bool fits(const QString& text, const QFont& font, int width);
    // Where a line of the text, wrapped as a label wraps it, begins inside a
    // word: between two characters that join or beside a word joiner; -1 for nowhere.
    static int wordSplitAt(const QString& text, const QFont& font, int width);
    // Sets a word-wrapped label's text, joined, in the largest of pixelSize and
    // a few smaller steps at which it fits the label's width; where none does,
    // the text as it is in pixelSize, which then breaks anywhere but is not cut.
    static void setText(QLabel* label, const QString& text, int pixelSize);
};
