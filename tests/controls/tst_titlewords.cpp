/*
 * Tests QTitleWords, which puts a title into a word-wrapped QLabel and may shrink its font so that
 * line breaks fall only between words. The joins cases check, one character pair at a time,
 * whether the two characters must stay together. The title cases style the label with
 * QInitCtrlStyle at 24 pixels and fix its width. They then call setText and check the result with
 * fits and wordSplitAt. The text may differ from the title only by inserted word joiners, and a
 * negative wordSplitAt means no word is split.
 */
#include "QInitCtrlStyle.h"
#include "QTitleWords.h"

#include <QLabel>
#include <QtTest>

namespace {

// U+2060 WORD JOINER, which setText may place between characters that must not part; tests strip
// it before comparing the label's text with the title.
constexpr QChar kWordJoiner(0x2060);

} // namespace

class TestTitleWords : public QObject
{
    Q_OBJECT

private slots:
    void joinsOnlyLettersOfScriptsWithoutSpaces_data();
    void joinsOnlyLettersOfScriptsWithoutSpaces();
    void aTitleBreaksOnlyBetweenWords_data();
    void aTitleBreaksOnlyBetweenWords();
    void aPieceTooWideForEveryStepKeepsItsSize();
};

// Kana, han, the length mark and a Latin letter followed by kana join. Two Latin letters, a space,
// and ideographic punctuation on either side of a letter do not.
void TestTitleWords::joinsOnlyLettersOfScriptsWithoutSpaces_data()
{
    QTest::addColumn<QString>("pair");
    QTest::addColumn<bool>("joins");
    QTest::newRow("katakana") << QString::fromUtf8("クス") << true;
    QTest::newRow("length mark") << QString::fromUtf8("ート") << true;
    QTest::newRow("hiragana") << QString::fromUtf8("まし") << true;
    QTest::newRow("han") << QString::fromUtf8("导出") << true;
    QTest::newRow("latin into kana") << QString::fromUtf8("pの") << true;
    QTest::newRow("latin") << QStringLiteral("ab") << false;
    QTest::newRow("space") << QString::fromUtf8(" の") << false;
    QTest::newRow("after a full stop") << QString::fromUtf8("。し") << false;
    QTest::newRow("before an exclamation") << QString::fromUtf8("た！") << false;
}

void TestTitleWords::joinsOnlyLettersOfScriptsWithoutSpaces()
{
    QFETCH(QString, pair);
    QFETCH(bool, joins);
    // Only the first two characters of each row are compared.
    QCOMPARE(QTitleWords::joins(pair.at(0), pair.at(1)), joins);
}

// Each title is paired with the fixed label width in pixels that it is wrapped at.
void TestTitleWords::aTitleBreaksOnlyBetweenWords_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("width");
    QTest::newRow("Japanese export") << QString::fromUtf8("WhatsApp のデータをコンピュータにエクスポート") << 482;
    QTest::newRow("Japanese success") << QString::fromUtf8("WhatsApp のデータのエクスポートに成功しました！") << 480;
    QTest::newRow("Japanese progress")
        << QString::fromUtf8("WhatsApp のデータをコンピュータにエクスポートしています。しばらくお待ちください...") << 536;
    QTest::newRow("Chinese") << QString::fromUtf8("正在将 WhatsApp 数据导出到电脑，请稍候...") << 300;
    QTest::newRow("German") << QStringLiteral("WhatsApp-Daten erfolgreich auf den Computer exportiert!") << 480;
}

void TestTitleWords::aTitleBreaksOnlyBetweenWords()
{
    QFETCH(QString, title);
    QFETCH(int, width);
    QLabel label;
    QInitCtrlStyle::InitLabel(&label, 24, true);
    label.setWordWrap(true);
    label.setFixedWidth(width);
    QTitleWords::setText(&label, title, 24);
    // The words stay as they are; only where they must not part is marked.
    QCOMPARE(label.text().remove(kWordJoiner), title);
    // The font may shrink from the 24 pixels passed to setText, but the test accepts nothing below
    // 18.
    QVERIFY(label.font().pixelSize() <= 24 && label.font().pixelSize() >= 18);
    QVERIFY(QTitleWords::fits(label.text(), label.font(), width));
    // wordSplitAt gives the index where a wrap would cut a word, or a negative value; on failure
    // the message shows the text up to that cut, followed by a bar.
    const int split = QTitleWords::wordSplitAt(label.text(), label.font(), width);
    QVERIFY2(split < 0, qPrintable(label.text().left(split) + QLatin1Char('|')));
}

// No step lets a piece this long fit: the title is left to break anywhere, never cut.
void TestTitleWords::aPieceTooWideForEveryStepKeepsItsSize()
{
    const QString title = QString::fromUtf8("データのエクスポートに成功しました");
    QLabel label;
    QInitCtrlStyle::InitLabel(&label, 24, true);
    label.setWordWrap(true);
    label.setFixedWidth(120);
    QTitleWords::setText(&label, title, 24);
    // No joiners are inserted and the size stays at 24, so setText gives up instead of shrinking
    // to a size that would still split the run.
    QCOMPARE(label.text(), title);
    QCOMPARE(label.font().pixelSize(), 24);
    QVERIFY(QTitleWords::wordSplitAt(label.text(), label.font(), 120) > 0);
}

QTEST_MAIN(TestTitleWords)
#include "tst_titlewords.moc"
