// The no-space reason names the folder that filled as the user finds it.

#include "QNoSpaceText.h"

#include <QDir>
#include <QLabel>
#include <QTextDocumentFragment>
#include <QtTest>

class TestNoSpaceText : public QObject
{
    Q_OBJECT

private slots:
    void namesTheFolderAsItIs_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "/srv/backups/WhatsApp" << "/srv/backups/WhatsApp";
        QTest::newRow("home folder written out") << QDir::homePath() + "/Backups" << QDir::homePath() + "/Backups";
        QTest::newRow("trailing and doubled slashes") << "/srv//backups/" << "/srv/backups";
        QTest::newRow("characters of markup") << "/srv/R&D <b>Mara's</b> \"iPhone\""
                                               << "/srv/R&D <b>Mara's</b> \"iPhone\"";
        // The phone is the 16th character of a run, where a break would otherwise go.
        const QString longName = QString(95, QLatin1Char('A')) + QStringLiteral("\U0001F4F1")
            + QString(20, QLatin1Char('B'));
        QTest::newRow("a long name, a character beyond 16 bits in it") << "/media/" + longName << "/media/" + longName;
    }

    // The pages show their reasons as rich text: the folder reads as its own characters.
    void namesTheFolderAsItIs()
    {
        QFETCH(QString, folder);
        QFETCH(QString, shown);
        // Breaking places are invisible, and no character is cut in two.
        const QString issue = QNoSpaceText::issue(folder);
        for (int at = issue.indexOf(QChar(0x200B)); at >= 0; at = issue.indexOf(QChar(0x200B), at + 1))
            QVERIFY(at + 1 == issue.size() || !issue.at(at + 1).isLowSurrogate());
        QString text = QTextDocumentFragment::fromHtml(issue).toPlainText();
        text.remove(QChar(0x200B));
        QCOMPARE(text, QStringLiteral("There is not enough free space in %1. Free some space and try again.").arg(shown));
    }

    // A folder whose name is longer than a page is wide wraps within it.
    void aLongFolderNameWraps()
    {
        QLabel label;
        label.setWordWrap(true);
        label.setTextFormat(Qt::RichText);
        const int word = label.fontMetrics().horizontalAdvance(QString(16, QLatin1Char('W')));
        label.setText(QNoSpaceText::issue(QStringLiteral("/media/mara/") + QString(120, QLatin1Char('W'))));
        QVERIFY2(label.minimumSizeHint().width() <= word + 2 * label.margin() + 8,
                 qPrintable(QString::number(label.minimumSizeHint().width())));
    }
};

QTEST_MAIN(TestNoSpaceText)
#include "tst_nospacetext.moc"
