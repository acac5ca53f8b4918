/*
 * Tests CBaseSetting, which binds variables by address to section and key pairs and saves them to,
 * or loads them from, an XML file: Root_Item, an element per section, an element per key. A
 * binding keeps only the address; Save reads the variables when it runs and Load writes into them,
 * so bound variables must outlive the setting. A list binding appends one value per repeated key
 * element, and a structure-list binding has a callback create the structures and then fills each
 * member at its offset.
 */
#include "CBaseSetting.h"
#include "ScratchFolder.h"

#include <QColor>
#include <QFile>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtTest>

namespace {

// The declaration Save writes, with a blank before ?>, put in front of every expected file.
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";

// One value of every type the binder knows.
struct AllTypes
{
    bool flag = false;
    char small = 0;
    short medium = 0;
    int number = 0;
    qint64 big = 0;
    float single = 0;
    double precise = 0;
    QString text;
    QPoint point;
    QSize size;
    QRect rect;
    QColor colour;

    // Writer and reader bind the same twelve keys in one section, so a round trip compares like
    // with like.
    void bindTo(CBaseSetting& setting, const QString& section)
    {
        setting.Bind(section, "flag", SVT_BOOL, &flag);
        setting.Bind(section, "small", SVT_CHAR, &small);
        setting.Bind(section, "medium", SVT_SHORT, &medium);
        setting.Bind(section, "number", SVT_INT, &number);
        setting.Bind(section, "big", SVT_INT64, &big);
        setting.Bind(section, "single", SVT_FLOAT, &single);
        setting.Bind(section, "precise", SVT_DOUBLE, &precise);
        setting.Bind(section, "text", SVT_STRING, &text);
        setting.Bind(section, "point", SVT_POINT, &point);
        setting.Bind(section, "size", SVT_SIZE, &size);
        setting.Bind(section, "rect", SVT_RECT, &rect);
        setting.Bind(section, "colour", SVT_COLOR, &colour);
    }
};

struct Contact
{
    QString name;
    int age = 0;
};

// Record what appendContacts was called with, for the structure-list test to check.
QList<Contact*>* s_filledList = nullptr;
QList<int> s_callbackCounts;

// Appends count new Contacts to the list handed over as void*; the test frees them with
// qDeleteAll.
bool appendContacts(void* list, int count)
{
    s_callbackCounts << count;
    auto* contacts = static_cast<QList<Contact*>*>(list);
    for (int i = 0; i < count; ++i)
        contacts->append(new Contact);
    s_filledList = contacts;
    return true;
}

} // namespace

class TestSettingBinder : public QObject
{
    Q_OBJECT

private:
    ScratchFolder m_dir;

    QString path(const QString& name) const { return m_dir.path(name); }

private slots:
    void bindingTheSameKeyTwiceIsRefused()
    {
        CBaseSetting setting;
        bool showLogs = false;
        bool other = true;
        QVERIFY(setting.Bind("COMMON", "bc_show_logs", SVT_BOOL, &showLogs));
        // The same key in the same section is refused whether the address repeats or differs, with
        // a debug message for each case; the same key in another section is a separate binding,
        // giving two values.
        QTest::ignoreMessage(QtDebugMsg, "Bind twice");
        QVERIFY(!setting.Bind("COMMON", "bc_show_logs", SVT_BOOL, &showLogs));
        QTest::ignoreMessage(QtDebugMsg, "Bind different");
        QVERIFY(!setting.Bind("COMMON", "bc_show_logs", SVT_BOOL, &other));
        QVERIFY(setting.Bind("OTHER", "bc_show_logs", SVT_BOOL, &other));
        QCOMPARE(setting.getValues().size(), 2);
        QCOMPARE(setting.getValues()[0].value, static_cast<void*>(&showLogs));

        // The first binding stays in force: the file holds the first variable.
        showLogs = true;
        other = false;
        QVERIFY(setting.Save(path("twice.xml")));
        bool loaded = false;
        CBaseSetting reader;
        reader.Bind("COMMON", "bc_show_logs", SVT_BOOL, &loaded);
        QVERIFY(reader.Load(path("twice.xml")));
        QVERIFY(loaded);
    }

    void aPlaceholderBindingTakesTheFirstAddress()
    {
        CBaseSetting setting;
        int number = 5;
        // A null address is accepted but saves nothing, leaving Root_Item empty; binding the same
        // key again with a real address is accepted and fills that placeholder.
        QVERIFY(setting.Bind("S", "n", SVT_INT, nullptr));
        QVERIFY(setting.Save(path("placeholder.xml")));
        QCOMPARE(m_dir.read("placeholder.xml"), kDeclaration + "<Root_Item />\n");
        QVERIFY(setting.Bind("S", "n", SVT_INT, &number));
        QVERIFY(setting.Save(path("placeholder.xml")));
        QVERIFY(m_dir.read("placeholder.xml").contains("<n>5</n>"));
    }

    void everyTypeSurvivesARoundTrip()
    {
        AllTypes saved;
        saved.flag = true;
        // Values sit near their types' limits: -100 for a char, 30000 for a short, and 9000000000,
        // past 32 bits, for the int64.
        saved.small = -100;
        saved.medium = 30000;
        saved.number = -123456;
        saved.big = 9000000000LL;
        saved.single = 1.25f;
        saved.precise = 3.14159265;
        // Leading and trailing blanks, markup characters and quotes must come back unchanged.
        saved.text = QStringLiteral(" Grüße & <日本> \"quoted\"  ");
        saved.point = QPoint(-3, 7);
        saved.size = QSize(800, 600);
        saved.rect = QRect(5, 6, 10, 20);
        saved.colour = QColor(18, 52, 86);
        CBaseSetting writer;
        saved.bindTo(writer, "ALL");
        QVERIFY(writer.Save(path("all.xml")));

        AllTypes loaded;
        CBaseSetting reader;
        loaded.bindTo(reader, "ALL");
        QVERIFY(reader.Load(path("all.xml")));
        QCOMPARE(loaded.flag, true);
        QCOMPARE(int(loaded.small), -100);
        QCOMPARE(loaded.medium, short(30000));
        QCOMPARE(loaded.number, -123456);
        QCOMPARE(loaded.big, 9000000000LL);
        QCOMPARE(loaded.single, 1.25f);
        // The value read back is 3.14159, not 3.14159265, so the file keeps six significant digits
        // of a double.
        QCOMPARE(loaded.precise, 3.14159);
        QCOMPARE(loaded.text, saved.text);
        QCOMPARE(loaded.point, saved.point);
        QCOMPARE(loaded.size, saved.size);
        QCOMPARE(loaded.rect, saved.rect);
        QCOMPARE(loaded.colour, saved.colour);
    }

    void fileLayoutIsSectionThenKeyElements()
    {
        CBaseSetting setting;
        bool showLogs = false;
        // An empty string saves as a self-closing element; sections and keys appear in bind order,
        // indented four blanks a level.
        QString empty = QStringLiteral("");
        int number = 3;
        setting.Bind("COMMON", "bc_show_logs", SVT_BOOL, &showLogs);
        setting.Bind("COMMON", "sc_empty", SVT_STRING, &empty);
        setting.Bind("OTHER", "n", SVT_INT, &number);
        QVERIFY(setting.Save(path("layout.xml")));
        QCOMPARE(m_dir.read("layout.xml"), kDeclaration
                                             + "<Root_Item>\n"
                                               "    <COMMON>\n"
                                               "        <bc_show_logs>0</bc_show_logs>\n"
                                               "        <sc_empty />\n"
                                               "    </COMMON>\n"
                                               "    <OTHER>\n"
                                               "        <n>3</n>\n"
                                               "    </OTHER>\n"
                                               "</Root_Item>\n");
        // Saving to an empty path fails.
        QVERIFY(!setting.Save(QString()));
    }

    void anEmptyStringKeepsTheValueBeforeLoading()
    {
        // An empty element leaves the bound string as it was before loading.
        const QString file = m_dir.write("empty.xml", "<Root_Item><COMMON><sc_name/></COMMON></Root_Item>");
        QString name = QStringLiteral("before");
        CBaseSetting setting;
        setting.Bind("COMMON", "sc_name", SVT_STRING, &name);
        QVERIFY(setting.Load(file));
        QCOMPARE(name, QStringLiteral("before"));
    }

    void narrowIntegersWarnOnOverflow()
    {
        // Values that do not fit wrap around with a warning: 300 into a char gives 300 - 256 = 44,
        // and 70000 into a short gives 70000 - 65536 = 4464; -5 fits and is read as it is.
        const QString file = m_dir.write("narrow.xml", "<R><S><c>300</c><s>70000</s><ok>-5</ok></S></R>");
        char small = 0;
        short medium = 0;
        char fits = 0;
        CBaseSetting setting;
        setting.Bind("S", "c", SVT_CHAR, &small);
        setting.Bind("S", "s", SVT_SHORT, &medium);
        setting.Bind("S", "ok", SVT_CHAR, &fits);
        QTest::ignoreMessage(QtDebugMsg, "Warning: char overflow");
        QTest::ignoreMessage(QtDebugMsg, "Warning: short overflow");
        QVERIFY(setting.Load(file));
        QCOMPARE(int(small), 44);
        QCOMPARE(int(medium), 4464);
        QCOMPARE(int(fits), -5);
    }

    void aMissingOrMalformedFileChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("create");
        // A missing file, an empty one and one whose Root_Item is never closed all fail to load
        // and leave the bound value at 1; so does an empty path.
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("malformed") << QByteArray("<Root_Item><COMMON><n>9</n></COMMON>") << true;
    }

    void aMissingOrMalformedFileChangesNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, create);
        QFile::remove(path("broken.xml"));
        if (create)
            m_dir.write("broken.xml", content);
        int number = 1;
        CBaseSetting setting;
        setting.Bind("COMMON", "n", SVT_INT, &number);
        QVERIFY(!setting.Load(path("broken.xml")));
        QCOMPARE(number, 1);
        QVERIFY(!setting.Load(QString()));
    }

    void keysNotBoundAreDroppedOnSave()
    {
        // Only bound keys are written back: old and the whole GONE section are dropped.
        const QString file =
            m_dir.write("unbound.xml", "<Root_Item><COMMON><old>1</old><n>2</n></COMMON><GONE><x>1</x></GONE></Root_Item>");
        int number = 0;
        CBaseSetting setting;
        setting.Bind("COMMON", "n", SVT_INT, &number);
        QVERIFY(setting.Load(file));
        QCOMPARE(number, 2);
        QVERIFY(setting.Save(file));
        QCOMPARE(m_dir.read("unbound.xml"),
                 kDeclaration + "<Root_Item>\n    <COMMON>\n        <n>2</n>\n    </COMMON>\n</Root_Item>\n");
    }

    void listsAppendToWhatTheyHold()
    {
        // Each v element in the section is appended in order after the values already held,
        // skipping the other keys between them; the empty v adds nothing.
        const QString file = m_dir.write("list.xml",
                                       "<Root_Item><L><before>x</before><v>3</v><mid>y</mid><v>4</v><v/>"
                                       "<after>z</after></L></Root_Item>");
        QList<int> numbers{1, 2};
        CBaseSetting setting;
        setting.Bind("L", "v", settingListOf(SVT_INT), &numbers);
        QVERIFY(setting.Load(file));
        QCOMPARE(numbers, (QList<int>{1, 2, 3, 4}));
    }

    void listsRoundTripInOrder()
    {
        // The reader binds in a different order from the writer; each list still comes back in
        // file order, and the scalar key is unaffected by the lists around it.
        QList<QString> words{"one", "two words", "drei"};
        QList<QPoint> points{QPoint(1, 2), QPoint(-3, 4)};
        QString title = QStringLiteral("t");
        CBaseSetting writer;
        writer.Bind("L", "title", SVT_STRING, &title);
        writer.Bind("L", "word", settingListOf(SVT_STRING), &words);
        writer.Bind("L", "point", settingListOf(SVT_POINT), &points);
        QVERIFY(writer.Save(path("lists.xml")));

        QList<QString> wordsBack;
        QList<QPoint> pointsBack;
        QString titleBack;
        CBaseSetting reader;
        reader.Bind("L", "word", settingListOf(SVT_STRING), &wordsBack);
        reader.Bind("L", "point", settingListOf(SVT_POINT), &pointsBack);
        reader.Bind("L", "title", SVT_STRING, &titleBack);
        QVERIFY(reader.Load(path("lists.xml")));
        QCOMPARE(wordsBack, words);
        QCOMPARE(pointsBack, points);
        QCOMPARE(titleBack, title);
    }

    void structureListsFillEveryMember()
    {
        const QString file = m_dir.write("contacts.xml",
                                       "<Root_Item>"
                                       "<C><name>Ann</name><age>31</age></C>"
                                       "<C><name>Bo</name></C>"
                                       "<C><age>7</age><name>Cy</name></C>"
                                       "</Root_Item>");
        QList<Contact*> contacts;
        CBaseSetting setting;
        // Both members bind to the same section and list; offsetof gives where in each Contact a
        // value is written.
        QVERIFY(setting.BindStructList("C", "name", SVT_STRING, &contacts, offsetof(Contact, name), &appendContacts));
        QVERIFY(setting.BindStructList("C", "age", SVT_INT, &contacts, offsetof(Contact, age), &appendContacts));
        s_callbackCounts.clear();
        QVERIFY(setting.Load(file));
        // The callback runs once, with 3, the number of C elements, not once per member; a missing
        // member keeps its default, as Bo's age 0 shows, and member order inside an element does
        // not matter.
        QCOMPARE(s_callbackCounts, QList<int>{3});
        QCOMPARE(s_filledList, &contacts);
        QCOMPARE(contacts.size(), 3);
        QCOMPARE(contacts[0]->name, QStringLiteral("Ann"));
        QCOMPARE(contacts[0]->age, 31);
        QCOMPARE(contacts[1]->name, QStringLiteral("Bo"));
        QCOMPARE(contacts[1]->age, 0);
        QCOMPARE(contacts[2]->name, QStringLiteral("Cy"));
        QCOMPARE(contacts[2]->age, 7);

        // Saving writes each structure's members in bind order, name then age, with the changed
        // age.
        contacts[1]->age = 12;
        QVERIFY(setting.Save(file));
        QCOMPARE(m_dir.read("contacts.xml"), kDeclaration
                                               + "<Root_Item>\n"
                                                 "    <C>\n        <name>Ann</name>\n        <age>31</age>\n    </C>\n"
                                                 "    <C>\n        <name>Bo</name>\n        <age>12</age>\n    </C>\n"
                                                 "    <C>\n        <name>Cy</name>\n        <age>7</age>\n    </C>\n"
                                                 "</Root_Item>\n");
        // The Contacts made by the callback are owned by the list and freed here.
        qDeleteAll(contacts);
    }
};

QTEST_GUILESS_MAIN(TestSettingBinder)
#include "tst_settingbinder.moc"
