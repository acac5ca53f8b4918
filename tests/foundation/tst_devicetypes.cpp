// The shipped device-type table: readable the way the program reads it
// (any root, one element per device with "name" and "type"), one name per type.

#include "QTKProjectPath.h"
#include "QTKProjectSetting.h"

#include <QDomDocument>
#include <QMap>
#include <QtTest>

// Loads the table once in initTestCase, then checks sample entries and the form of every entry.
class TestDeviceTypes : public QObject
{
    Q_OBJECT

private:
    // Maps each model code to its display name. initTestCase fills it and the later slots only
    // read it.
    QMap<QString, QString> m_names;

private slots:
    void initTestCase()
    {
        QDomDocument doc;
        QVERIFY(QTKProjectSetting::isValidFile(QTKProjectPath::getResourcePath(QStringLiteral("/devicetypes.xml")), doc));
        QStringList faults;
        // Walks every child of the root element, whatever its tag. Faults are collected rather
        // than stopping the walk, so one run reports every bad entry.
        for (QDomNode node = doc.documentElement().firstChild(); !node.isNull(); node = node.nextSibling()) {
            const QString name = node.firstChildElement(QStringLiteral("name")).text();
            const QString type = node.firstChildElement(QStringLiteral("type")).text();
            if (name.isEmpty() || type.isEmpty())
                faults << QStringLiteral("an entry without name or type near \"%1%2\"").arg(name, type);
            else if (m_names.contains(type))
                faults << QStringLiteral("%1 stands twice").arg(type);
            // Runs even for a faulty entry, so a duplicated type ends up holding its later name.
            m_names.insert(type, name);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
    }

    void knownModels_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("first iPhone") << "iPhone1,1" << "iPhone";
        QTest::newRow("iPhone 13 Pro") << "iPhone14,2" << "iPhone 13 Pro";
        QTest::newRow("iPhone SE 3") << "iPhone14,6" << "iPhone SE (3rd generation)";
        QTest::newRow("iPhone 16e") << "iPhone17,5" << "iPhone 16e";
        QTest::newRow("iPhone Air") << "iPhone18,4" << "iPhone Air";
        QTest::newRow("iPad cellular twin") << "iPad13,19" << "iPad (10th generation)";
        QTest::newRow("iPad mini A17 Pro") << "iPad16,2" << "iPad mini (A17 Pro)";
        QTest::newRow("iPad Pro M4") << "iPad16,5" << "iPad Pro 13-inch (M4)";
        QTest::newRow("iPod touch 7") << "iPod9,1" << "iPod touch (7th generation)";
    }

    void knownModels()
    {
        QFETCH(QString, type);
        // QTEST compares the looked-up name with the row's "name" column. A missing type yields an
        // empty string and fails.
        QTEST(m_names.value(type), "name");
    }

    void everyTypeLooksLikeAModelCode()
    {
        // A code is one of three family prefixes, then digits, a comma and more digits, with
        // nothing before or after.
        const QRegularExpression code(QStringLiteral("^(iPhone|iPad|iPod)\\d+,\\d+$"));
        for (auto it = m_names.cbegin(); it != m_names.cend(); ++it) {
            QVERIFY2(code.match(it.key()).hasMatch(), qPrintable(it.key()));
            QVERIFY2(it.value().startsWith(QLatin1String("i")), qPrintable(it.value()));
        }
    }
};

// Runs with a QCoreApplication, which is enough for the resource path and DOM parsing.
QTEST_GUILESS_MAIN(TestDeviceTypes)
#include "tst_devicetypes.moc"
