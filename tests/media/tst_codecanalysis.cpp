/*
 * Table-driven QtTest cases for the static lookups of TKAVCodecAnalysisApi. They turn code strings
 * and packed four-byte sample-entry codes into numeric codec ids. They pick a container format
 * name from an extension plus a code, from a codec id (which also rewrites an extension
 * out-parameter), or from a demuxer name plus a brand. They also split a frame rate into a
 * numerator and denominator. Each test slot has a matching _data slot that declares named columns
 * and rows; QtTest runs the test once per row, and QFETCH reads the columns by name. One test gets
 * its demuxer name by opening fixture files with the devcodec prober, behind
 * REQUIRE_MEDIA_FIXTURES.
 */
#include "MediaFixtures.h"
#include "TKAVCodecAnalysisApi.h"
#include "ravel_codec.h"

#include <QtTest>

// QtTest runs the private slots in declaration order, and it runs each _data slot just before the
// test of the same name to fill its rows.
class TestCodecAnalysis : public QObject
{
    Q_OBJECT

private slots:
    void codecIdOfFourcc_data();
    void codecIdOfFourcc();
    void sampleEntryCodes_data();
    void sampleEntryCodes();
    void formatOfExtension_data();
    void formatOfExtension();
    void formatOfCodecId_data();
    void formatOfCodecId();
    void formatForDemuxerName_data();
    void formatForDemuxerName();
    void demuxerNamesOfRealFiles_data();
    void demuxerNamesOfRealFiles();
    void frameRate_data();
    void frameRate();
};

// The rows show that the lookup is case-sensitive ("h264" gives 0, "H264" gives 28). Unknown and
// empty strings both give 0, and the row named "APE as PCM" expects 65536.
void TestCodecAnalysis::codecIdOfFourcc_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<uint>("id");
    QTest::newRow("H264") << "H264" << 28u;
    QTest::newRow("lower case is unknown") << "h264" << 0u;
    QTest::newRow("AAC") << "AAC" << 86018u;
    QTest::newRow("H265") << "H265" << 0x48323635u;
    QTest::newRow("Xvid") << "Xvid" << 0x44495658u;
    QTest::newRow("DIVX") << "DIVX" << 0x30355844u;
    QTest::newRow("AV1") << "AV1" << 0x41563120u;
    QTest::newRow("APE as PCM") << "APE" << 65536u;
    QTest::newRow("mp2v") << "mp2v" << 2u;
    QTest::newRow("OGV") << "OGV" << 31u;
    QTest::newRow("unknown") << "ZZZZ" << 0u;
    QTest::newRow("empty") << "" << 0u;
}

void TestCodecAnalysis::codecIdOfFourcc()
{
    QFETCH(QString, code);
    QFETCH(uint, id);
    // Converting the QString to std::string is needed because the API takes a standard string; the
    // result is compared as an unsigned id.
    QCOMPARE(TKAVCodecAnalysisApi::codecIDOfFourcc(code.toStdString()), id);
}

namespace {

// Packs the first four bytes of code big-endian, so code[0] lands in the top byte; for "abcd" the
// result is 0x61626364. The argument must have at least four characters, which is why the AAC row
// passes "aac " with a trailing blank. Casting each byte to uchar first stops a byte at or above
// 0x80 from sign-extending on signed-char platforms and filling the upper bits through the OR.
unsigned int packed(const char* code)
{
    return (unsigned(uchar(code[0])) << 24) | (unsigned(uchar(code[1])) << 16) | (unsigned(uchar(code[2])) << 8)
        | uchar(code[3]);
}

} // namespace

void TestCodecAnalysis::sampleEntryCodes_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<uint>("id");
    QTest::newRow("avc1") << packed("avc1") << 28u;
    QTest::newRow("drmi") << packed("drmi") << 28u;
    QTest::newRow("aac") << packed("aac ") << 86018u;
    QTest::newRow("ec-3") << packed("ec-3") << 86057u;
    QTest::newRow("tx3g") << packed("tx3g") << 94213u;
    // M4vCodecIDOfFourcc hands back codes it does not map unchanged, so in these two rows the
    // expected value is the packed input itself.
    QTest::newRow("c608 stays") << packed("c608") << packed("c608");
    QTest::newRow("unknown stays") << packed("hvc1") << packed("hvc1");
}

void TestCodecAnalysis::sampleEntryCodes()
{
    QFETCH(uint, code);
    QFETCH(uint, id);
    QCOMPARE(TKAVCodecAnalysisApi::M4vCodecIDOfFourcc(code), id);
}

// With the extension "mpg", only the exact fourcc "mp1v" gives "mpeg"; "mp2v" and the upper-case
// "MP1V" both fall to "vob". The "WebM" row maps to lower-case "webm", and flv and webm come back
// as given.
void TestCodecAnalysis::formatOfExtension_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("fourcc");
    QTest::addColumn<QString>("format");
    QTest::newRow("mpg mp1v") << "mpg" << "mp1v" << "mpeg";
    QTest::newRow("mpg mp2v") << "mpg" << "mp2v" << "vob";
    QTest::newRow("mpg MP1V") << "mpg" << "MP1V" << "vob";
    QTest::newRow("flv as it is") << "flv" << "" << "flv";
    QTest::newRow("mkv") << "mkv" << "" << "matroska";
    QTest::newRow("aac") << "aac" << "" << "adts";
    QTest::newRow("WebM") << "WebM" << "" << "webm";
    QTest::newRow("webm as it is") << "webm" << "" << "webm";
    QTest::newRow("m4r") << "m4r" << "" << "mp4";
}

void TestCodecAnalysis::formatOfExtension()
{
    QFETCH(QString, extension);
    QFETCH(QString, fourcc);
    QFETCH(QString, format);
    QCOMPARE(QString::fromStdString(TKAVCodecAnalysisApi::formatOfFourCC(extension.toStdString(),
                                                                          fourcc.toStdString())),
             format);
}

// When this codec id is known the API names the format and also writes a matching extension. An id
// with no mapping, such as 28 here, falls back to "mp3" with extension "mp3".
void TestCodecAnalysis::formatOfCodecId_data()
{
    QTest::addColumn<uint>("id");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("extension");
    QTest::newRow("mp3") << 86017u << "mp3" << "mp3";
    QTest::newRow("aac") << 86018u << "mp4" << "m4a";
    QTest::newRow("asf") << 86058u << "asf" << "asf";
    QTest::newRow("other") << 28u << "mp3" << "mp3";
}

void TestCodecAnalysis::formatOfCodecId()
{
    QFETCH(uint, id);
    QFETCH(QString, format);
    QFETCH(QString, extension);
    // Seeded with "unchanged" so that a row passes only if formatOfCodecID actually writes the
    // out-parameter; every row expects it overwritten.
    std::string gotExtension = "unchanged";
    QCOMPARE(QString::fromStdString(TKAVCodecAnalysisApi::formatOfCodecID(id, gotExtension)), format);
    QCOMPARE(QString::fromStdString(gotExtension), extension);
}

// For the mov demuxer list, the brand picks the name. Brands are compared with their trailing
// blanks, so "qt" without blanks falls to "mp4" like "isom". For "matroska,webm", an empty brand
// also falls to "mp4", while a single demuxer name such as "mp3" comes back as it is.
void TestCodecAnalysis::formatForDemuxerName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("brand");
    QTest::addColumn<QString>("format");
    const QString mov = QStringLiteral("mov,mp4,m4a,3gp,3g2,mj2");
    QTest::newRow("qt") << mov << "qt  " << "mov";
    QTest::newRow("f4v") << mov << "f4v " << "f4v";
    QTest::newRow("3gp5") << mov << "3gp5" << "3gp";
    QTest::newRow("3g2a") << mov << "3g2a" << "3g2";
    QTest::newRow("isom") << mov << "isom" << "mp4";
    QTest::newRow("qt without blanks") << mov << "qt" << "mp4";
    QTest::newRow("matroska") << "matroska,webm" << "matroska" << "matroska";
    QTest::newRow("webm") << "matroska,webm" << "webm" << "webm";
    QTest::newRow("matroska other") << "matroska,webm" << "" << "mp4";
    QTest::newRow("mp3 as it is") << "mp3" << "" << "mp3";
}

void TestCodecAnalysis::formatForDemuxerName()
{
    QFETCH(QString, name);
    QFETCH(QString, brand);
    QFETCH(QString, format);
    QCOMPARE(QString::fromStdString(TKAVCodecAnalysisApi::formatForFormatName(name.toStdString(),
                                                                              brand.toStdString())),
             format);
}

// The demuxer names come from libavformat as the prober reports them.
void TestCodecAnalysis::demuxerNamesOfRealFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("brand");
    QTest::addColumn<QString>("format");
    // The brand column stands in for what the file's own header would carry: "M4A " gives "mp4"
    // and "3gp4" gives "3gp".
    QTest::newRow("m4a isom") << "song.m4a" << "M4A " << "mp4";
    QTest::newRow("mp4 as 3gp") << "sound2s.mp4" << "3gp4" << "3gp";
    QTest::newRow("mp3") << "song.mp3" << "" << "mp3";
}

void TestCodecAnalysis::demuxerNamesOfRealFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, brand);
    QFETCH(QString, format);
    MediaFixtures fixtures;
    REQUIRE_MEDIA_FIXTURES(fixtures);
    // The demuxer name is copied into a std::string before devcodec_prober_release, so the
    // comparison below reads nothing that depends on the prober.
    devcodec_prober_t* prober = devcodec_prober_create(-1);
    QVERIFY(devcodec_prober_open_file(prober, fixtures.utf8(file).constData()));
    const std::string name = devcodec_prober_format_name(prober);
    devcodec_prober_release(prober);
    QCOMPARE(QString::fromStdString(TKAVCodecAnalysisApi::formatForFormatName(name, brand.toStdString())), format);
}

void TestCodecAnalysis::frameRate_data()
{
    QTest::addColumn<double>("fps");
    QTest::addColumn<uint>("numerator");
    QTest::addColumn<uint>("denominator");
    QTest::newRow("23.976") << 23.976 << 24000u << 1001u;
    QTest::newRow("23.99 itself") << 23.99 << 24u << 1u;
    QTest::newRow("25") << 25.0 << 25u << 1u;
    QTest::newRow("29.97") << 29.97 << 30000u << 1001u;
    QTest::newRow("59.94") << 59.94 << 60000u << 1001u;
    QTest::newRow("29.999 rounds up") << 29.999 << 30u << 1u;
    QTest::newRow("0") << 0.0 << 0u << 1u;
}

void TestCodecAnalysis::frameRate()
{
    QFETCH(double, fps);
    QFETCH(uint, numerator);
    QFETCH(uint, denominator);
    // Both outputs start at 7, so a row passes only when GetVideoFrameRate writes each of them.
    unsigned int gotNumerator = 7;
    unsigned int gotDenominator = 7;
    TKAVCodecAnalysisApi::GetVideoFrameRate(fps, gotNumerator, gotDenominator);
    QCOMPARE(gotNumerator, numerator);
    QCOMPARE(gotDenominator, denominator);
}

QTEST_GUILESS_MAIN(TestCodecAnalysis)
#include "tst_codecanalysis.moc"
