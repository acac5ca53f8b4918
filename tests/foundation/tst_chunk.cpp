/*
 * Exercises QDataStorage, a keyed record whose values are read back as raw bytes, and the
 * IBaseChunk row and QChunkControl widget list built around it. bytesOf reads any value as its
 * exact bytes, and SharingRecord wraps setSharedText as share() so shared texts can be checked
 * with the same getters as plain ones. Each slot makes its own records, so no state passes from
 * one slot to the next. Two slots write from several std::threads and check only after every
 * thread has joined. QTEST_APPLESS_MAIN runs the slots without a Qt application object.
 */
#include "IBaseChunk.h"
#include "QChunkControl.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Reads a value through getStringValue and builds the QByteArray with an explicit size. Embedded
// zero bytes are kept, so numbers and bools can be compared byte for byte.
QByteArray bytesOf(const QDataStorage& store, const char* key)
{
    const std::string raw = store.getStringValue(key);
    return QByteArray(raw.data(), static_cast<int>(raw.size()));
}

// A record whose texts are shared, as the node classes share paths and names.
class SharingRecord : public QDataStorage
{
public:
    // Passes straight to setSharedText. The slots below then read these values only through the
    // ordinary getters.
    void share(const char* key, const std::string& value) { setSharedText(key, value); }
};

} // namespace

class TestChunk : public QObject
{
    Q_OBJECT

private slots:
    // A new chunk starts unchecked, not deleted, with sort value 0 and an empty date. Checking,
    // the row and display are all enabled. Columns 32 and 1000 lie beyond the 32-column mask
    // tested later and still read enabled.
    void freshRecordHasTheRowDefaults()
    {
        IBaseChunk chunk;
        QCOMPARE(chunk.GetCheck(), 0);
        QVERIFY(chunk.getCheckEnable());
        QVERIFY(chunk.getEnable());
        QVERIFY(chunk.getControlShow());
        QVERIFY(!chunk.isDeleted());
        QCOMPARE(chunk.getSortValue(), 0.0);
        QVERIFY(chunk.getDate().empty());
        for (int column : { 0, 5, 31, 32, 1000 })
            QVERIFY2(chunk.getColumnEnable(column), qPrintable(QString::number(column)));
    }

    // Each setter writes the value's own bytes: a bool is one byte and an int is four. An int64 is
    // eight bytes, lowest first, so the expected arrays assume a little-endian host.
    void valuesAreStoredAsTheirRawBytes()
    {
        QDataStorage store;
        store.setIntValue("int", -1);
        store.setBoolValue("on", true);
        store.setBoolValue("off", false);
        store.setInt64Value("int64", 1);
        QCOMPARE(store.getIntValue("int"), -1);
        QVERIFY(store.getBoolValue("on"));
        QVERIFY(!store.getBoolValue("off"));
        QCOMPARE(store.getInt64Value("int64"), 1LL);
        QCOMPARE(bytesOf(store, "int"), QByteArray("\xff\xff\xff\xff", 4));
        QCOMPARE(bytesOf(store, "on"), QByteArray("\x01", 1));
        QCOMPARE(bytesOf(store, "off"), QByteArray("\x00", 1));
        QCOMPARE(bytesOf(store, "int64"), QByteArray("\x01\x00\x00\x00\x00\x00\x00\x00", 8));
    }

    // A key never set reads as zero, false or an empty string from every getter.
    void missingKeysReadEmptyAndSettersReplace()
    {
        QDataStorage store;
        QCOMPARE(store.getIntValue("none"), 0);
        QCOMPARE(store.getInt64Value("none"), 0LL);
        QVERIFY(!store.getBoolValue("none"));
        QCOMPARE(store.getDoubleValue("none"), 0.0);
        QVERIFY(store.getStringValue("none").empty());

        store.setDoubleValue("d", 2.5);
        store.setDoubleValue("d", -7.25);
        QCOMPARE(store.getDoubleValue("d"), -7.25);
        // The first byte decides a bool, so any text (even "0") reads true.
        store.setStringValue("s", "0");
        QVERIFY(store.getBoolValue("s"));

        // Values replaced by longer, shorter and empty ones leave the others alone.
        for (const std::string& text : {std::string("a much longer text than a short one"), std::string("x"),
                                        std::string(200, 'l'), std::string(70000, 'L'), std::string(),
                                        std::string("again")}) {
            // The sizes run from empty to 70000 characters. Reading "d" after every rewrite of "s"
            // shows that resizing one value never disturbs a neighbour.
            store.setStringValue("s", text);
            QCOMPARE(store.getStringValue("s"), text);
            QCOMPARE(store.getDoubleValue("d"), -7.25);
        }
        store.setIntValue("last", 3);
        // A key first written as a double can be rewritten as a string. From then on it reads as
        // the new text.
        store.setStringValue("d", "now a text");
        QCOMPARE(store.getStringValue("d"), std::string("now a text"));
        QCOMPARE(store.getStringValue("s"), std::string("again"));
        QCOMPARE(store.getIntValue("last"), 3);
    }

    // Copy construction and assignment both give storage that later writes to the other record
    // cannot reach. Assigning an empty record clears every key.
    void copiesAreIndependent()
    {
        QDataStorage store;
        store.setStringValue("s", "first");
        // 1 << 40 needs more than 32 bits, so the copy must keep the upper bytes of the int64.
        store.setInt64Value("n", 1LL << 40);
        QDataStorage copy(store);
        copy.setStringValue("s", "second, longer");
        QCOMPARE(store.getStringValue("s"), std::string("first"));
        QCOMPARE(copy.getStringValue("s"), std::string("second, longer"));
        QCOMPARE(copy.getInt64Value("n"), 1LL << 40);
        store = copy;
        copy.setInt64Value("n", -5);
        QCOMPARE(store.getStringValue("s"), std::string("second, longer"));
        QCOMPARE(store.getInt64Value("n"), 1LL << 40);
        QCOMPARE(copy.getInt64Value("n"), -5LL);
        QDataStorage empty;
        store = empty;
        QVERIFY(store.getStringValue("s").empty());
    }

    void keysMadeOnManyThreadsAtOnceStayApart()
    {
        // Every thread names keys of its own and keys all of them share, first at the same moment.
        constexpr int kThreads = 8;
        constexpr int kKeys = 40;
        std::vector<QDataStorage> stores(kThreads);
        // Each thread bumps the counter and then spins until all eight have. The first use of
        // every key name therefore happens as nearly at once as possible.
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t, &stores, &ready] {
                ++ready;
                while (ready.load() < kThreads) {
                }
                for (int k = 0; k < kKeys; ++k) {
                    // The key name is the same in every thread but each store is separate. The
                    // value identifies its writer: thread 3, key 7 stores 3007.
                    stores[t].setIntValue("shared key " + std::to_string(k), t * 1000 + k);
                    stores[t].setStringValue("key " + std::to_string(k) + " of thread " + std::to_string(t),
                                             std::to_string(k));
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (int t = 0; t < kThreads; ++t) {
            for (int k = 0; k < kKeys; ++k) {
                QCOMPARE(stores[t].getIntValue("shared key " + std::to_string(k)), t * 1000 + k);
                QCOMPARE(stores[t].getStringValue("key " + std::to_string(k) + " of thread " + std::to_string(t)),
                         std::to_string(k));
                // Looks up the key that belongs to the next thread; thread 7 checks thread 0's
                // name. It must read empty, since that name was only ever set in another store.
                QVERIFY(stores[t].getStringValue("key " + std::to_string(k) + " of thread "
                                                 + std::to_string((t + 1) % kThreads)).empty());
            }
        }
    }

    void sharedTextsReadReplaceAndCopyLikeOthers()
    {
        const std::string path = "/backup/ab/abcdef0123456789abcdef0123456789abcdef01";
        std::vector<SharingRecord> records(3);
        for (SharingRecord& record : records) {
            record.setIntValue("n", 5);
            record.share("path", path);
            record.share("short", "a.png");
        }
        QCOMPARE(records[1].getStringValue("path"), path);
        QCOMPARE(records[1].getStringValue("short"), std::string("a.png"));
        // The const char* and std::string overloads of getInt64Value must find the same key and
        // bytes.
        QCOMPARE(records[1].getInt64Value("path"), records[1].getInt64Value(std::string("path")));
        // A non-empty shared text reads true, because its first byte is not zero.
        QVERIFY(records[1].getBoolValue("path"));

        // Replaced by a shared, a plain or an empty text, one record changes alone.
        records[0].share("path", path + "/other");
        records[1].setStringValue("path", "plain");
        // The copy is taken before records[2] is changed. Its old path, checked below, shows the
        // two no longer affect each other.
        SharingRecord copy(records[2]);
        records[2].share("path", std::string());
        QCOMPARE(records[0].getStringValue("path"), path + "/other");
        QCOMPARE(records[1].getStringValue("path"), std::string("plain"));
        QVERIFY(records[2].getStringValue("path").empty());
        QCOMPARE(copy.getStringValue("path"), path);
        QCOMPARE(copy.getIntValue("n"), 5);
        // Destroying all three originals must leave the copy's shared path readable.
        records.clear();
        QCOMPARE(copy.getStringValue("path"), path);
        // Assigning a fresh record drops the shared text.
        copy = SharingRecord();
        QVERIFY(copy.getStringValue("path").empty());
    }

    void sharedTextsOnManyThreadsAtOnce()
    {
        constexpr int kThreads = 8;
        constexpr int kRecords = 2000;
        // Eight threads each fill 2000 records of their own. Sender texts repeat every 50 records,
        // so many records share one text.
        std::vector<std::vector<SharingRecord>> records(kThreads, std::vector<SharingRecord>(kRecords));
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t, &records] {
                for (int r = 0; r < kRecords; ++r) {
                    // Every third record is reset right after sharing. For example r = 3 must read
                    // empty, while r = 52 reads "a sender of chat 2".
                    records[t][r].share("sender", "a sender of chat " + std::to_string(r % 50));
                    if (r % 3 == 0)
                        records[t][r] = SharingRecord();
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (int t = 0; t < kThreads; ++t) {
            for (int r = 0; r < kRecords; ++r)
                QCOMPARE(records[t][r].getStringValue("sender"),
                         r % 3 == 0 ? std::string() : "a sender of chat " + std::to_string(r % 50));
        }
    }

    // The row names place a packing limit at 32 digits. Whatever form the store chooses, each text
    // must read back byte for byte.
    void textsOfDigitsReadBackWhole_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("a day") << QByteArray("2024/03/05");
        QTest::newRow("a time") << QByteArray("14:07");
        QTest::newRow("a time with seconds") << QByteArray("14:07:59");
        QTest::newRow("one digit") << QByteArray("0");
        QTest::newRow("two digits") << QByteArray("00");
        QTest::newRow("every separator") << QByteArray("/:- .");
        QTest::newRow("nines, odd") << QByteArray("999");
        QTest::newRow("32 digits, the longest packed") << QByteArray(32, '7');
        QTest::newRow("33 digits, kept as they are") << QByteArray(33, '7');
        QTest::newRow("31 digits and a letter") << QByteArray(31, '1') + 'x';
        QTest::newRow("a letter first") << QByteArray("x2024/03/05");
        QTest::newRow("a zero byte") << QByteArray("12\0" "34", 5);
        QTest::newRow("a comma") << QByteArray("1,5");
        QTest::newRow("a high byte") << QByteArray("12\xb7" "3");
    }

    void textsOfDigitsReadBackWhole()
    {
        QFETCH(QByteArray, text);
        // The explicit size keeps the zero byte inside the "a zero byte" row.
        const std::string value(text.constData(), static_cast<size_t>(text.size()));
        QDataStorage store;
        store.setIntValue("before", 7);
        store.setStringValue("text", value);
        store.setIntValue("after", 9);
        QCOMPARE(store.getStringValue("text"), value);
        // Read as a number, a text gives its first characters, packed or not.
        std::string head = value;
        // Pads with zeros or cuts to eight bytes. "14:07" becomes its five characters plus three
        // zero bytes, and memcpy turns that into the expected int64.
        head.resize(sizeof(long long), '\0');
        long long number = 0;
        std::memcpy(&number, head.data(), sizeof number);
        QCOMPARE(store.getInt64Value("text"), number);
        // A text reads true exactly when its first byte is not zero.
        QCOMPARE(store.getBoolValue("text"), value[0] != '\0');
        // Replaced by a text of the other sort and back, copied, and beside its neighbours.
        store.setStringValue("text", "a text of letters");
        QCOMPARE(store.getStringValue("text"), std::string("a text of letters"));
        store.setStringValue("text", value);
        const QDataStorage copy(store);
        QCOMPARE(copy.getStringValue("text"), value);
        QCOMPARE(copy.getIntValue("before"), 7);
        QCOMPARE(copy.getIntValue("after"), 9);
        SharingRecord shared;
        shared.share("text", value);
        QCOMPARE(shared.getStringValue("text"), value);
    }

    // Reading a wider type than was stored adds zero bytes, never stray ones. The one-byte true
    // reads as 1 both as an int and as an int64, and an empty text reads as 0.0.
    void widerReadsStopAtTheStoredBytes()
    {
        QDataStorage store;
        store.setBoolValue("flag", true);
        QCOMPARE(store.getIntValue("flag"), 1);
        QCOMPARE(store.getInt64Value("flag"), 1LL);
        store.setStringValue("empty", std::string());
        QCOMPARE(store.getDoubleValue("empty"), 0.0);
    }

    // Each of columns 0 to 31 toggles alone. A call for column 40 has no effect, so that column
    // still reads enabled.
    void columnMaskKeepsOnlyColumnsBelow32()
    {
        IBaseChunk chunk;
        chunk.setColumnEnable(3, false);
        QVERIFY(!chunk.getColumnEnable(3));
        QVERIFY(chunk.getColumnEnable(2));
        QVERIFY(chunk.getColumnEnable(4));
        chunk.setColumnEnable(31, false);
        QVERIFY(!chunk.getColumnEnable(31));
        chunk.setColumnEnable(40, false);
        QVERIFY(chunk.getColumnEnable(40));
        chunk.setColumnEnable(3, true);
        QVERIFY(chunk.getColumnEnable(3));
    }

    // Reset returns ID, owner and title to empty. Check, image and date keep their values.
    void resetClearsIdOwnerAndTitleOnly()
    {
        IBaseChunk chunk;
        int owner = 0;
        chunk.SetID(7);
        chunk.SetOwner(&owner);
        chunk.SetTitle("row");
        chunk.SetCheck(2);
        chunk.setImage("a.png");
        chunk.setDate("2024/01/02");
        chunk.Reset();
        QCOMPARE(chunk.GetID(), 0);
        QCOMPARE(chunk.GetOwner(), nullptr);
        QVERIFY(chunk.GetTitle().empty());
        QCOMPARE(chunk.GetCheck(), 2);
        QCOMPARE(chunk.GetImage(), std::string("a.png"));
        QCOMPARE(chunk.getDate(), std::string("2024/01/02"));
    }

    void chunkControlIsMadeOnceAndHoldsOneRecordPerWidget()
    {
        // Lock and UnLock are called in a pair before the control list is fetched.
        IBaseChunk chunk(true);
        chunk.Lock();
        chunk.UnLock();
        QChunkControl* controls = chunk.getChunkControl();
        QVERIFY(controls);
        // A second call returns the same pointer, so the control list is created only once.
        QCOMPARE(chunk.getChunkControl(), controls);

        // Only the addresses matter; the views own the widgets.
        auto* button = reinterpret_cast<QWidget*>(0x10);
        // The addresses are never dereferenced; they serve only as lookup keys.
        auto* progress = reinterpret_cast<QWidget*>(0x20);
        // A null widget is not recorded: looking up nullptr afterwards finds nothing.
        controls->addControl(nullptr, ControlButton);
        QCOMPARE(controls->getControlAttribute(nullptr), nullptr);
        controls->addControl(button, ControlButton);
        controls->addControl(progress, ControlProgress);
        ControlAttribute* attribute = controls->getControlAttribute(button);
        QVERIFY(attribute);
        QCOMPARE(attribute->type, ControlButton);
        // A new record is shown, reacts to more than hover, is enabled and has tag 0.
        QVERIFY(!attribute->hidden && !attribute->hoverOnly && attribute->enabled);
        QCOMPARE(attribute->digitalTag, 0);
        QCOMPARE(controls->getControlAttribute(progress)->type, ControlProgress);

        attribute->hidden = true;
        // Adding the same widget again replaces its record. The hidden flag set just above is back
        // to false and the type is the new one.
        controls->addControl(button, ControlProgress);
        QVERIFY(!controls->getControlAttribute(button)->hidden);
        QCOMPARE(controls->getControlAttribute(button)->type, ControlProgress);
        // An address that was never added yields nullptr.
        QCOMPARE(controls->getControlAttribute(reinterpret_cast<QWidget*>(0x30)), nullptr);
    }
};

// Runs the slots in declaration order without creating a Qt application object.
QTEST_APPLESS_MAIN(TestChunk)
#include "tst_chunk.moc"
