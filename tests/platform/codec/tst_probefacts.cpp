// The facts a media worker sends back about a file are checked before the
// program believes one: a worker taken over by the file may send anything.

#include "ProbeFacts.h"

#include <QtTest>

#include <climits>

Q_DECLARE_METATYPE(ravel::ProbeFacts)

namespace {

// A song of 12 KB, as its prober tells it.
constexpr int64_t kFileBytes = 12 * 1024;

ravel::ProbeFacts song()
{
    ravel::ProbeFacts facts;
    facts.formatName = "mp3";
    facts.hasAudio = true;
    facts.duration = 2000000;
    facts.sizes.emplace_back(0, 0);
    return facts;
}

} // namespace

class TestProbeFacts : public QObject
{
    Q_OBJECT

private slots:
    void liesAreRefused_data();
    void liesAreRefused();
};

void TestProbeFacts::liesAreRefused_data()
{
    QTest::addColumn<ravel::ProbeFacts>("facts");
    QTest::addColumn<bool>("believed");
    QTest::newRow("a song") << song() << true;
    ravel::ProbeFacts facts = song();
    facts.duration = INT64_MIN;
    QTest::newRow("a duration below zero") << facts << false;
    facts = song();
    // 8 bytes a second at the least (DurationBound): 1,536 s in 12 KB.
    facts.duration = kFileBytes * 125000 + 1;
    QTest::newRow("a duration past what the file holds") << facts << false;
    facts = song();
    facts.statedDuration = -1;
    QTest::newRow("a stated duration below zero") << facts << false;
    facts = song();
    facts.sizes = {{2147483647, 0}};
    QTest::newRow("a size of 2147483647 x 0") << facts << false;
    facts.sizes = {{65536, 65536}};
    QTest::newRow("more pixels than an int counts") << facts << false;
    facts.sizes = {{23000, 23000}};
    QTest::newRow("a song's cover declaring 23000 x 23000") << facts << true;
    facts.sizes = {{-5, 10}};
    QTest::newRow("a side below zero") << facts << false;
    facts.sizes = {{8064, 6048}, {-1, -1}, {320, 240}};
    QTest::newRow("a phone's HEIC photo, an item unread") << facts << true;
    facts = song();
    facts.rotation = -2147483558;
    QTest::newRow("a rotation of -2147483558") << facts << false;
    facts.rotation = 45;
    QTest::newRow("a rotation of 45") << facts << false;
    // Multiples of a quarter turn outside one turn are no prober's answer either.
    for (const int turned : {360, -90, 450}) {
        facts.rotation = turned;
        QTest::addRow("a rotation of %d", turned) << facts << false;
    }
    facts.rotation = 270;
    facts.mirror = 1;
    QTest::newRow("a quarter turn mirrored") << facts << true;
    facts.mirror = 2;
    QTest::newRow("a mirror of 2") << facts << false;
    facts.mirror = -1;
    QTest::newRow("a mirror of -1") << facts << false;
    // Each list holds at most 2^20 entries, however few bytes each takes.
    constexpr int kMostEntries = 1 << 20;
    for (const int count : {kMostEntries, kMostEntries + 1}) {
        const bool fits = count == kMostEntries;
        facts = song();
        facts.sizes.assign(static_cast<size_t>(count), {0, 0});
        QTest::addRow("%d picture sizes", count) << facts << fits;
        facts = song();
        facts.chapters.resize(static_cast<size_t>(count));
        QTest::addRow("%d chapters", count) << facts << fits;
        facts = song();
        for (int entry = 0; entry < count; ++entry)
            facts.metadata[std::to_string(entry)] = ravel::MediaProber::Metadata();
        QTest::addRow("%d metadata entries", count) << facts << fits;
    }
}

void TestProbeFacts::liesAreRefused()
{
    QFETCH(ravel::ProbeFacts, facts);
    QFETCH(bool, believed);
    ravel::ProbeFacts read;
    QCOMPARE(ravel::readFacts(ravel::writeFacts(facts), kFileBytes, &read), believed);
    if (believed) {
        QCOMPARE(read.duration, facts.duration);
        QCOMPARE(read.sizes, facts.sizes);
    }
}

QTEST_GUILESS_MAIN(TestProbeFacts)
#include "tst_probefacts.moc"
