/*
 * Tests helpers of QKvAnyUtiliy and QUiAnyUtiliy: size text, double tolerance, the resource
 * folder, wrapping to a pixel width, microsecond and QTime conversion, font families, free file
 * names and file name cleaning. Where both classes offer the same helper, each must give the same
 * result. QTKFontSubstitution is installed first, so requested families resolve to the installed
 * Inter font. Wrap limits and line widths are both measured through widthOf with the same font.
 */
#include "QKvAnyUtiliy.h"
#include "QTKFontSubstitution.h"
#include "QUiAnyUtiliy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Single-line width as QFontMetrics bounds it; the wrap tests use it both to set the limit and to
// check every line against that limit.
int widthOf(const QFont& font, const QString& text)
{
    return QFontMetrics(font).boundingRect(QRect(), Qt::TextSingleLine, text).width();
}

} // namespace

class TestUiUtility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QTKFontSubstitution::install(); }

    void designFontResolvesToTheInstalledFont()
    {
        QFont font(QStringLiteral("helvetica neue"));
        font.setPixelSize(13);
        // A design family and Tahoma both resolve to Inter once substitution is installed.
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("Inter"));
        QCOMPARE(QFontInfo(QFont(QStringLiteral("Tahoma"))).family(), QStringLiteral("Inter"));
    }

    // Units step by 1024 and print with two decimals from 1024 bytes on. 1048575 bytes prints as
    // 1024.00 KB rather than moving to MB. Above gigabytes the unit is written T, and larger
    // values stay in T, as 2048.00 T.
    void sizeText_data()
    {
        QTest::addColumn<unsigned long long>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0ULL << "0 B";
        QTest::newRow("below a kilobyte") << 1023ULL << "1023 B";
        QTest::newRow("one kilobyte") << 1024ULL << "1.00 KB";
        QTest::newRow("one and a half") << 1536ULL << "1.50 KB";
        QTest::newRow("still kilobytes") << 1048575ULL << "1024.00 KB";
        QTest::newRow("one megabyte") << 1048576ULL << "1.00 MB";
        QTest::newRow("gigabytes") << 3ULL * 1073741824ULL << "3.00 GB";
        QTest::newRow("terabyte unit") << 1099511627776ULL << "1.00 T";
        QTest::newRow("beyond terabytes") << 2048ULL * 1099511627776ULL << "2048.00 T";
    }

    void sizeText()
    {
        QFETCH(unsigned long long, bytes);
        QFETCH(QString, text);
        QCOMPARE(QKvAnyUtiliy::converSize(bytes), text);
        QCOMPARE(QUiAnyUtiliy::converSize(bytes), text);
    }

    void equalDoubleTolerance()
    {
        // The rounding error of 0.1 + 0.2 counts as equal, and so does a difference of 1e-7;
        // differences of 1e-6 and 1.5e-6 do not.
        QVERIFY(QKvAnyUtiliy::equalDouble(0.1 + 0.2, 0.3));
        QVERIFY(!QKvAnyUtiliy::equalDouble(1.0, 1.0 + 1e-6 * 1.5));
        QVERIFY(!QKvAnyUtiliy::equalDouble(0.0, 1e-6));
        QVERIFY(QKvAnyUtiliy::equalDouble(2.0, 2.0 + 1e-7));
    }

    void resourceFolderIsBesideTheProgramFolder()
    {
        const QString path = QKvAnyUtiliy::getResourcePath();
        QVERIFY(path.endsWith(QStringLiteral("/Resources")));
        // The folder is Resources beside the program's folder, compared after cleanPath resolves
        // the '..'; the DPI scale is exactly 1 in the test environment.
        QCOMPARE(QDir::cleanPath(path), QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../Resources"));
        QCOMPARE(QUiAnyUtiliy::getResourcePath(), path);
        QCOMPARE(QUiAnyUtiliy::getDpiScale(), 1.0f);
    }

    void wrapsAtBlanksToTheWidth()
    {
        QFont font(QStringLiteral("helvetica neue"));
        font.setPixelSize(13);
        const QString text = QStringLiteral("one two three four five six seven eight nine ten");
        // The limit is three words wide, so the ten words need at least three lines.
        const int maxWidth = widthOf(font, QStringLiteral("three four five"));
        const QString wrapped = QKvAnyUtiliy::splitStringline(text, font, maxWidth);

        // Breaks replace a blank with a newline and drop nothing, so turning newlines back into
        // blanks restores the input.
        QCOMPARE(QString(wrapped).replace('\n', ' '), text);
        QVERIFY(wrapped.count('\n') >= 2);
        for (const QString& line : wrapped.split('\n'))
            QVERIFY2(widthOf(font, line) <= maxWidth, qPrintable(line));
        QCOMPARE(QUiAnyUtiliy::splitStringline(text, font, maxWidth), wrapped);
        // A text that fits comes back unchanged.
        QCOMPARE(QKvAnyUtiliy::splitStringline(text, font, 5000), text);
    }

    void breaksAWordWiderThanTheLine()
    {
        QFont font(QStringLiteral("helvetica neue"));
        font.setPixelSize(13);
        const QString word = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
        // The limit is eight letters wide. The 26-letter word is cut into pieces, the first
        // holding exactly the first eight letters. Cuts inside a word add a newline without
        // replacing a character, hence remove rather than replace.
        const int maxWidth = widthOf(font, QStringLiteral("abcdefgh"));
        const QString wrapped = QKvAnyUtiliy::splitStringline(word + QStringLiteral(" end"), font, maxWidth);
        const QStringList lines = wrapped.split('\n');
        QVERIFY(lines.size() >= 3);
        QCOMPARE(lines.first(), QStringLiteral("abcdefgh"));
        QCOMPARE(QString(wrapped).remove('\n'), word + QStringLiteral(" end"));

        // One character wider than the line: that character and a line break.
        QCOMPARE(QKvAnyUtiliy::splitStringline(QStringLiteral("W"), font, 2), QStringLiteral("W\n"));
    }

    void doubleBlanksStayAsEmptyWords()
    {
        QFont font(QStringLiteral("helvetica neue"));
        font.setPixelSize(13);
        // Two blanks leave an empty word between alpha and beta. At the width of 'alpha ', the
        // break takes the second blank, so the first line keeps one trailing blank.
        const QString text = QStringLiteral("alpha  beta");
        QCOMPARE(QKvAnyUtiliy::splitStringline(text, font, 5000), text);
        const int maxWidth = widthOf(font, QStringLiteral("alpha "));
        QCOMPARE(QKvAnyUtiliy::splitStringline(text, font, maxWidth), QStringLiteral("alpha \nbeta"));
    }

    void microsecondsAndTimes_data()
    {
        // Precision is one millisecond: 1999 microseconds gives 1 ms, and converting back gives
        // the value truncated to whole milliseconds, 1000. 3723004000 is 1 h, 2 min, 3 s and 4 ms.
        QTest::addColumn<long long>("microseconds");
        QTest::addColumn<QTime>("time");
        QTest::newRow("zero") << 0LL << QTime(0, 0, 0, 0);
        QTest::newRow("sub-millisecond dropped") << 1999LL << QTime(0, 0, 0, 1);
        QTest::newRow("mixed") << 3723004000LL << QTime(1, 2, 3, 4);
        QTest::newRow("last millisecond of the day") << 86399999000LL << QTime(23, 59, 59, 999);
    }

    void microsecondsAndTimes()
    {
        QFETCH(long long, microseconds);
        QFETCH(QTime, time);
        QCOMPARE(QUiAnyUtiliy::intConvertToTime(microseconds), time);
        QCOMPARE(QUiAnyUtiliy::timeConvertToInt(time), microseconds / 1000 * 1000);
    }

    void aDayOrMoreIsNoTime()
    {
        // 86400000000 microseconds is a full day, which gives an invalid QTime; a value far beyond
        // a day must be invalid as well.
        QVERIFY(!QUiAnyUtiliy::intConvertToTime(86400000000LL).isValid());
        QVERIFY(!QUiAnyUtiliy::intConvertToTime(1LL << 62).isValid());
    }

    void fontFamiliesListTheInstalledFonts()
    {
        QVERIFY(QUiAnyUtiliy::familieNames(QFontDatabase::Latin).contains(QStringLiteral("Inter")));
    }

    void findsAFreeName()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto touch = [&](const QString& name) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        };
        // A free base name comes back as is. Once it is taken, an empty format appends a hyphen
        // and a number counting from 1.
        QCOMPARE(QUiAnyUtiliy::findValidPathName(dir.path(), "report", "txt", QString(), false),
                 QStringLiteral("report.txt"));
        touch("report.txt");
        QCOMPARE(QUiAnyUtiliy::findValidPathName(dir.path(), "report", "txt", QString(), false),
                 QStringLiteral("report-1.txt"));
        touch("report-1.txt");
        QString backslashed = dir.path();
        backslashed.replace('/', '\\');
        // A folder written with backslashes must still find the existing files, so both -1 and the
        // plain name count as taken.
        QCOMPARE(QUiAnyUtiliy::findValidPathName(backslashed, "report", "txt", QString(), false),
                 QStringLiteral("report-2.txt"));
        // The number goes where %1 stands, and report (1).txt is still free.
        QCOMPARE(QUiAnyUtiliy::findValidPathName(dir.path(), "report", "txt", " (%1)", false),
                 QStringLiteral("report (1).txt"));
        // A format without a number still finds a new name.
        QCOMPARE(QUiAnyUtiliy::findValidPathName(dir.path(), "report", "txt", "-copy", false),
                 QStringLiteral("report-copy1.txt"));

        QVERIFY(QDir(dir.path()).mkdir("export"));
        // With the last argument true the name is checked as a folder with no extension, so the
        // existing export folder gives export-1.
        QCOMPARE(QUiAnyUtiliy::findValidPathName(dir.path(), "export", QString(), QString(), true),
                 QStringLiteral("export-1"));
        QCOMPARE(QUiAnyUtiliy::findValidPathName(dir.path(), "other", QString(), QString(), true),
                 QStringLiteral("other"));
    }

    void cleansFileNames_data()
    {
        // Forbidden characters, slashes and control characters become underscores, and outer
        // blanks are trimmed. The last dot is replaced while earlier dots stay, and a surrogate
        // pair stays whole.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("last dot") << "a.b.c" << "a.b_c";
        QTest::newRow("slash and blanks") << " x/y " << "x_y";
        QTest::newRow("forbidden characters") << "a:b*c\"d<e>f|g?h\\i" << "a_b_c_d_e_f_g_h_i";
        QTest::newRow("control character") << QString("tab\there") << "tab_here";
        QTest::newRow("emoji kept whole") << QString::fromUtf8("chat \xF0\x9F\x98\x80") << QString::fromUtf8("chat \xF0\x9F\x98\x80");
    }

    void cleansFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, cleaned);
        QCOMPARE(QUiAnyUtiliy::formatFileFolderChar(name), cleaned);
    }
};

QTEST_MAIN(TestUiUtility)
#include "tst_uiutility.moc"
