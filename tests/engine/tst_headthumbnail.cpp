// The avatar picture a page shows beside a chat: made once from the avatar in a
// folder, 60 x 60, private; a name from the backup never leaves the folder and a
// link in the picture's place is never followed.

#include "QHeadThumbnail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Returns the whole file, or empty bytes if the file cannot be opened.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestHeadThumbnail : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // A wide red picture saved under name in the source folder.
    QString avatar(const QString& name)
    {
        // Sources live apart from the output folders, so an output folder's listing holds only
        // what the tested call writes.
        QDir().mkpath(m_dir.filePath("source"));
        // The source is 200 x 100, not square, so the 60 x 60 result shows the size does not
        // follow the source.
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QString path = m_dir.filePath("source/" + name);
        return picture.save(path, "PNG") ? path : QString();
    }

private slots:
    void aPictureIsMadeOnceInTheFolder_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("made");
        QTest::newRow("a plain name") << "Anna.jpg" << "Anna_head.png";
        // Only the part before the first dot is kept, so the extra .avatar segment is dropped.
        QTest::newRow("the name up to its first dot") << "Anna.avatar.jpg" << "Anna_head.png";
        QTest::newRow("reserved characters and a backslash") << "a:b*c?d\\e<f>|g\".png" << "a_b_c_d_e_f__g__head.png";
    }

    void aPictureIsMadeOnceInTheFolder()
    {
        QFETCH(QString, source);
        QFETCH(QString, made);
        // Each data row gets its own folder, so its listing shows only its own output.
        const QString folder = m_dir.filePath(QStringLiteral("heads-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        const QString path = avatar(source);
        QVERIFY(!path.isEmpty());
        const QString target = folder + QLatin1Char('/') + made;
        QCOMPARE(QHeadThumbnail::getHeadThumbnailPath(path, folder), target);
        // Only the thumbnail is written into the folder.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{made});
        const QImage head(target);
        QCOMPARE(head.size(), QSize(60, 60));
        QCOMPARE(QColor(head.pixel(30, 30)), QColor(Qt::red));
        // The thumbnail must not be readable by group or others.
        QCOMPARE(QFileInfo(target).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        // Made before: taken as it is.
        const QByteArray before = bytesOf(target);
        // A fresh source is saved, yet the existing thumbnail is returned with its bytes
        // unchanged.
        QCOMPARE(QHeadThumbnail::getHeadThumbnailPath(avatar(source), folder), target);
        QCOMPARE(bytesOf(target), before);
    }

    void nothingIsMadeOfWhatIsNoPicture_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("no path") << "";
        QTest::newRow("no such file") << "missing.jpg";
        QTest::newRow("not a picture") << "junk.jpg";
    }

    void nothingIsMadeOfWhatIsNoPicture()
    {
        QFETCH(QString, source);
        // The junk file is written for every row, though only one row points at it.
        QFile junk(m_dir.filePath("junk.jpg"));
        QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("not a picture at all") > 0);
        junk.close();
        const QString folder = m_dir.filePath(QStringLiteral("none-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        // An empty source is passed as it is rather than joined to the folder path.
        QCOMPARE(QHeadThumbnail::getHeadThumbnailPath(source.isEmpty() ? source : m_dir.filePath(source), folder),
                 QString());
        QVERIFY(QDir(folder).isEmpty());
    }

    // A link where the picture goes, to a file or to nowhere: neither taken nor written through.
    void aLinkInThePicturesPlaceIsNeverFollowed_data()
    {
        QTest::addColumn<bool>("toAFile");
        QTest::newRow("a link to a file elsewhere") << true;
        QTest::newRow("a dangling link") << false;
    }

    void aLinkInThePicturesPlaceIsNeverFollowed()
    {
        QFETCH(bool, toAFile);
        const QString folder = m_dir.filePath(QStringLiteral("linked-%1").arg(toAFile));
        QVERIFY(QDir().mkpath(folder));
        const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere-%1.png").arg(toAFile));
        if (toAFile) {
            QFile outside(elsewhere);
            QVERIFY(outside.open(QIODevice::WriteOnly) && outside.write("kept") == 4);
        }
        // The link takes the exact name the thumbnail would get from the source used below.
        QVERIFY(QFile::link(elsewhere, folder + QStringLiteral("/Anna_head.png")));
        // The call returns empty. The dangling link's target is never created, and the linked file
        // keeps its bytes.
        QCOMPARE(QHeadThumbnail::getHeadThumbnailPath(avatar("Anna.jpg"), folder), QString());
        QCOMPARE(QFileInfo::exists(elsewhere), toAFile);
        if (toAFile)
            QCOMPARE(bytesOf(elsewhere), QByteArray("kept"));
    }
};

QTEST_GUILESS_MAIN(TestHeadThumbnail)
#include "tst_headthumbnail.moc"
