// The no-space reason names the folder that filled as the user finds it.

#include "QNoSpaceText.h"

#include <QDir>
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
    }

    // The pages show their reasons as rich text: the folder reads as its own characters.
    void namesTheFolderAsItIs()
    {
        QFETCH(QString, folder);
        QFETCH(QString, shown);
        QCOMPARE(QTextDocumentFragment::fromHtml(QNoSpaceText::issue(folder)).toPlainText(),
                 QStringLiteral("There is not enough free space in %1. Free some space and try again.").arg(shown));
    }
};

QTEST_MAIN(TestNoSpaceText)
#include "tst_nospacetext.moc"
