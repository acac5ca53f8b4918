// QFileNameSet: an export folder's names, held compactly.

#include "QFileNameSet.h"

#include <QSet>
#include <QtTest>

class TestFileNameSet : public QObject
{
    Q_OBJECT

private slots:
    // Thousands of names, the table grown many times, some removed: the set
    // holds what a set of QStrings would, names past a removed one included.
    void holdsWhatAQSetHolds();
};

void TestFileNameSet::holdsWhatAQSetHolds()
{
    QFileNameSet names;
    QSet<QString> expected;
    for (int i = 0; i < 5000; ++i) {
        const QString name = QStringLiteral("Bild %1 – Ü.jpg").arg(i);
        names.insert(name);
        expected.insert(name);
    }
    // Twice: still once.
    names.insert(QStringLiteral("Bild 7 – Ü.jpg"));
    for (int i = 0; i < 5000; i += 3) {
        const QString name = QStringLiteral("Bild %1 – Ü.jpg").arg(i);
        names.remove(name);
        expected.remove(name);
    }
    // One back after its removal.
    names.insert(QStringLiteral("Bild 3 – Ü.jpg"));
    expected.insert(QStringLiteral("Bild 3 – Ü.jpg"));
    for (int i = 0; i < 5000; ++i) {
        const QString name = QStringLiteral("Bild %1 – Ü.jpg").arg(i);
        QCOMPARE(names.contains(name), expected.contains(name));
    }
    QVERIFY(!names.contains(QStringLiteral("Bild 1 – U.jpg")));
    QList<QString> walked;
    names.forEach([&walked](const QString& name) { walked << name; });
    QCOMPARE(walked.size(), expected.size());
    QCOMPARE(QSet<QString>(walked.begin(), walked.end()), expected);
    names.clear();
    QVERIFY(!names.contains(QStringLiteral("Bild 1 – Ü.jpg")));
    walked.clear();
    names.forEach([&walked](const QString& name) { walked << name; });
    QVERIFY(walked.isEmpty());
}

QTEST_GUILESS_MAIN(TestFileNameSet)
#include "tst_filenameset.moc"
