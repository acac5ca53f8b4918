// The sliced password derivation and the keybag reader, the parts of the
// library a slow or hostile backup reaches first.

#include "BackupCrypto.h"
#include "BackupPaths.h"
#include "Keybag.h"
#include "SlicedPbkdf2.h"
#include "ravel_backup_archive.h"

#include <QCryptographicHash>
#include <QtTest>

// Each _data slot fills a table that QtTest runs its matching slot over once per row, with QFETCH
// reading that row's columns.
class TestKeyDerivation : public QObject
{
    Q_OBJECT

private slots:
    void slicedDerivationMatchesOpenSsl_data();
    void slicedDerivationMatchesOpenSsl();
    void keybagRoundTrip();
    void refusesMalformedKeybags_data();
    void refusesMalformedKeybags();
    void fileIdsAreSha1OfDomainAndPath();
};

void TestKeyDerivation::slicedDerivationMatchesOpenSsl_data()
{
    QTest::addColumn<QByteArray>("secret");
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<uint>("rounds");
    QTest::addColumn<uint>("slice");
    QTest::addColumn<bool>("sha1");  // the keybag's second derivation: two SHA-1 blocks make the 32-byte key
    QTest::newRow("one round") << QByteArray("password") << QByteArray("salt") << 1u << 10u << false;
    QTest::newRow("uneven slices") << QByteArray("p\xc3\xa4ss") << QByteArray(20, '\x07') << 1001u << 7u << false;
    // An empty secret still has to derive, so a zero-length password is a valid input rather than
    // an error.
    QTest::newRow("empty secret") << QByteArray() << QByteArray("salt") << 50u << 50u << false;
    QTest::newRow("many rounds") << QByteArray("long password") << QByteArray(20, 's') << 100000u << 20000u << false;
    QTest::newRow("sha-1, one round a block") << QByteArray(32, 'k') << QByteArray(20, 's') << 1u << 3u << true;
    QTest::newRow("sha-1, slices across blocks") << QByteArray(32, 'k') << QByteArray(20, 's') << 1000u << 333u << true;
}

void TestKeyDerivation::slicedDerivationMatchesOpenSsl()
{
    QFETCH(QByteArray, secret);
    QFETCH(QByteArray, salt);
    QFETCH(uint, rounds);
    QFETCH(uint, slice);
    QFETCH(bool, sha1);
    ravel::SlicedPbkdf2 derivation;
    QVERIFY(derivation.start(secret.toStdString(), salt.toStdString(), rounds,
                             sha1 ? ravel::SlicedPbkdf2::Digest::Sha1 : ravel::SlicedPbkdf2::Digest::Sha256));
    // With SHA-1 the 32-byte key needs two 20-byte blocks, each taking the full round count, so
    // 1000 requested rounds report 2000.
    QCOMPARE(derivation.rounds(), quint64(rounds) * (sha1 ? 2 : 1));
    int slices = 0;
    while (!derivation.isDone()) {
        QVERIFY(derivation.run(slice));
        ++slices;
    }
    // The expected count is the ceiling of (rounds - 1) / slice, so start() leaves one round fewer
    // to run. For example, 1001 rounds in slices of 7 gives (1000 + 6) / 7 = 143 run calls, and a
    // single round needs none.
    QCOMPARE(slices, static_cast<int>((derivation.rounds() - 1 + slice - 1) / slice));
    std::string expected;
    QVERIFY(sha1 ? ravel::BackupCrypto::pbkdf2Sha1(secret.toStdString(), salt.toStdString(), rounds, expected)
                 : ravel::BackupCrypto::pbkdf2Sha256(secret.toStdString(), salt.toStdString(), rounds, expected));
    // Both keys are compared as hex so that a mismatch prints readable bytes.
    QCOMPARE(QByteArray::fromStdString(derivation.key()).toHex(), QByteArray::fromStdString(expected).toHex());
}

void TestKeyDerivation::keybagRoundTrip()
{
    ravel::Keybag made;
    QVERIFY(made.create({"pw", 100, 10}));
    std::string classed;
    QVERIFY(made.wrapClassedKey(3, std::string(32, 'k'), classed));

    ravel::Keybag read;
    QVERIFY2(read.parse(made.serialize()), read.errorText().c_str());
    QCOMPARE(read.passwordRounds(), 100u);
    std::string passwordKey, passcodeKey, key;
    // A wrong password still derives a key, and passcodeKeyFrom accepts it. Only unlock refuses
    // it, and a bag that is still locked then refuses to unwrap.
    QVERIFY(ravel::BackupCrypto::pbkdf2Sha256("wrong", read.passwordSalt(), 100, passwordKey));
    QVERIFY(read.passcodeKeyFrom(passwordKey, passcodeKey));
    QVERIFY(!read.unlock(passcodeKey));
    QVERIFY(!read.unwrapClassedKey(classed, key));
    QVERIFY(ravel::BackupCrypto::pbkdf2Sha256("pw", read.passwordSalt(), 100, passwordKey));
    QVERIFY(read.passcodeKeyFrom(passwordKey, passcodeKey));
    QVERIFY(read.unlock(passcodeKey));
    QVERIFY(read.unwrapClassedKey(classed, key));
    QCOMPARE(key, std::string(32, 'k'));
    // Even when unlocked, a wrapped key cut to 20 bytes must be refused rather than unwrapped.
    QVERIFY(!read.unwrapClassedKey(classed.substr(0, 20), key));
}

void TestKeyDerivation::refusesMalformedKeybags_data()
{
    ravel::Keybag made;
    // Every malformed row below is cut or patched from this one valid serialization. Each row
    // breaks a single rule of the tag, four-byte big-endian length and value layout.
    made.create({"pw", 10, 10});
    const QByteArray good = QByteArray::fromStdString(made.serialize());
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("cut inside a header") << good.left(6);
    QTest::newRow("cut inside a value") << good.left(good.size() - 3);
    QByteArray longer = good;
    longer[4 + 3] = '\x7f';  // VERS claims more bytes than follow
    // Setting the first and last bytes of the four-byte length makes it far larger than the bytes
    // that remain.
    longer[4 + 0] = '\x7f';
    QTest::newRow("length past the end") << longer;
    QByteArray wrongNumber = good;
    wrongNumber[7] = '\x05';  // VERS with five bytes
    QTest::newRow("number of five bytes") << wrongNumber;
    const int wpky = good.indexOf("WPKY");
    // The keybag keeps everything up to and including the WPKY tag, then gets a length of 8 and
    // eight bytes of value, and everything after is dropped.
    QByteArray shortKey = good.left(wpky + 4) + QByteArray("\x00\x00\x00\x08", 4) + QByteArray(8, 'k');
    QTest::newRow("class key of eight bytes") << shortKey;
    QTest::newRow("noise") << QByteArray(300, '\xee');
    // Round counts far beyond what devices use would keep a check busy for many minutes.
    for (const char* tag : {"DPIC", "ITER"}) {
        QByteArray endless = good;
        // Offset 8 past the tag skips the tag and its length, so the value's first four bytes
        // become 0xffffffff, which is 4294967295 rounds.
        endless.replace(endless.indexOf(tag) + 8, 4, QByteArray(4, '\xff'));
        QTest::newRow(qPrintable(QStringLiteral("%1 of four billion rounds").arg(QLatin1String(tag)))) << endless;
    }
}

void TestKeyDerivation::refusesMalformedKeybags()
{
    QFETCH(QByteArray, bytes);
    ravel::Keybag keybag;
    QVERIFY(!keybag.parse(bytes.toStdString()));
    // A refusal must always come with a reason the caller can show.
    QVERIFY(!keybag.errorText().empty());
}

void TestKeyDerivation::fileIdsAreSha1OfDomainAndPath()
{
    // Every length of the last block's padding: one block or two, and several.
    const std::string domain = "AppDomain-net.example";
    for (std::size_t length = 0; length <= 3 * 64; ++length) {
        std::string path;
        for (std::size_t i = 0; i < length; ++i)
            path.push_back(static_cast<char>(i % 2 ? 0xc3 : 'a' + i % 26));
        // The expected id is the hex SHA-1 of the domain, a hyphen and the path.
        const QByteArray expected = QCryptographicHash::hash(QByteArray::fromStdString(domain + "-" + path),
                                                             QCryptographicHash::Sha1).toHex();
        QCOMPARE(QByteArray::fromStdString(ravel::BackupPaths::fileIdFor(domain, path)), expected);
    }
}

QTEST_GUILESS_MAIN(TestKeyDerivation)
#include "tst_keyderivation.moc"
