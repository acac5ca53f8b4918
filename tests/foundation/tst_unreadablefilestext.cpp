// The restore's reason names the files a backup could not give, as they are called.

#include "QUnreadableFilesText.h"

#include <QTextDocumentFragment>
#include <QtTest>

class TestUnreadableFilesText : public QObject
{
    Q_OBJECT

private slots:
    // At most three names are listed and the rest are counted: five names show three followed by
    // "and 2 more". Markup characters and %1 placeholders inside a name must come through as
    // literal characters.
    void namesAFewThenCountsTheRest_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one") << QStringList{"lime.png"} << "1 (lime.png)";
        QTest::newRow("three") << QStringList{"a.jpg", "b.jpg", "c.mp4"} << "3 (a.jpg, b.jpg, c.mp4)";
        QTest::newRow("five") << QStringList{"a.jpg", "b.jpg", "c.mp4", "d.opus", "e.pdf"}
                              << "5 (a.jpg, b.jpg, c.mp4 and 2 more)";
        QTest::newRow("characters of markup") << QStringList{"R&D <b>Mara's</b> \"plan\".pdf"}
                                              << "1 (R&D <b>Mara's</b> \"plan\".pdf)";
        QTest::newRow("a name with places of its own") << QStringList{"%1 %2.png", "b.png", "c.png", "d.png"}
                                                       << "4 (%1 %2.png, b.png, c.png and 1 more)";
    }

    // The pages show their reasons as rich text: each name reads as its own characters.
    void namesAFewThenCountsTheRest()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, shown);
        // Parsing the rich text and taking its plain text yields exactly what a reader sees, so
        // the names must have been escaped, not read as markup.
        QCOMPARE(QTextDocumentFragment::fromHtml(QUnreadableFilesText::issue(names)).toPlainText(),
                 QStringLiteral("Files that could not be read from the backup: %1. A restore needs every file, so "
                                "nothing on any device was changed.")
                     .arg(shown));
    }
};

QTEST_MAIN(TestUnreadableFilesText)
#include "tst_unreadablefilestext.moc"
