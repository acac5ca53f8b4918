/*
 * Checks the picture resources the controls and pages load, and the QTKPictureFile loader. A data
 * table lists each resource path with the logical size of one cell and the number of cells laid
 * side by side. The main test resolves each path through QTKProjectPath and expects an alpha
 * picture stored at twice that size. The remaining tests sample the state cells of one strip,
 * check that two loads of one path share decoded pixels, check that a rewritten file is read
 * again, and check that missing or broken input gives a null image.
 */
#include "QTKPictureFile.h"
#include "QTKProjectPath.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The pictures the controls and pages load exist in the resource folder, at
// twice their displayed size, state pictures as four equal cells.
class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a resource path, the logical size of one cell and how many cells lie in a
    // row; the test below derives the stored size from these three values.
    void pictureExistsAtItsStoredSize_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("logicalCell");
        QTest::addColumn<int>("cells");

        const QSize button(120, 36);
        const QSize titleButton(16, 16);
        const QSize check(16, 16);
        // A 120 x 36 cell repeated four times is expected to be stored as 960 x 72.
        QTest::newRow("filled button") << "/image/common/btn_common.png" << button << 4;
        QTest::newRow("outline button") << "/image/common/btn_common1.png" << button << 4;
        QTest::newRow("box button") << "/pic/btn_common.png" << button << 4;
        // Check marks hold a single state, so a 16 x 16 cell is expected at 32 x 32.
        QTest::newRow("checked") << "/image/common/btn_check.png" << check << 1;
        QTest::newRow("unchecked") << "/image/common/btn_uncheck.png" << check << 1;
        QTest::newRow("partly checked") << "/image/common/btn_partially.png" << check << 1;
        QTest::newRow("field") << "/image/common/edit_bg.png" << button << 4;
        QTest::newRow("field error") << "/image/common/edit_error.png" << button << 1;
        QTest::newRow("combo field") << "/image/common/cmb_common.png" << button << 4;
        // The combo arrow is a four-cell strip of 20 x 20 cells, so it is expected at 160 x 40.
        QTest::newRow("combo arrow") << "/image/common/btn_arrow.png" << QSize(20, 20) << 4;
        QTest::newRow("sort arrow") << "/image/common/order_flag_up.png" << QSize(8, 6) << 1;
        QTest::newRow("dialog background") << "/image/common/bg_common.png" << QSize(480, 320) << 1;
        QTest::newRow("popup background") << "/image/common/bg_2.png" << QSize(316, 186) << 1;
        QTest::newRow("list mask") << "/image/MainWgt/mask_list.png" << QSize(60, 60) << 1;
        QTest::newRow("close") << "/image/btn_close.png" << titleButton << 4;
        QTest::newRow("minimise") << "/image/btn_min.png" << titleButton << 4;
        QTest::newRow("maximise") << "/image/btn_max.png" << titleButton << 4;
        QTest::newRow("restore") << "/image/btn_restore.png" << titleButton << 4;
        QTest::newRow("menu") << "/image/btn_menu.png" << titleButton << 4;
        QTest::newRow("box background") << "/pic/bg_msg.png" << QSize(316, 168) << 1;
        QTest::newRow("box close") << "/pic/btn_close.png" << titleButton << 4;
        // Each row is named after the picture it checks, and the file path is built from that same
        // name.
        for (const char* icon : {"warning", "Success", "error", "help"})
            QTest::newRow(icon) << QStringLiteral("/pic/%1.png").arg(icon) << QSize(40, 40) << 1;
        for (const char* name : {"on", "off"})
            QTest::newRow(name) << QStringLiteral("/image/common/button_%1.png").arg(name) << QSize(36, 20) << 2;
        for (const char* name : {"pre_year", "pre_month", "next_month", "next_year"})
            QTest::newRow(name) << QStringLiteral("/image/MainWgt/Scan/%1.png").arg(name) << QSize(20, 20) << 4;
        for (const char* name : {"doc", "xlsx", "pptx", "pdf", "txt", "rar", "mp3", "photo", "png", "dmg", "epub",
                                 "keynote", "number", "pages", "video", "unkown", "head"})
            QTest::newRow(name) << QStringLiteral("/image/icon/file/%1.png").arg(name) << QSize(40, 40) << 1;
        for (const char* name : {"voice_chat", "voice_chat_r", "video_call", "voice_call", "location", "fail"})
            QTest::newRow(name) << QStringLiteral("/image/icon/file/%1.png").arg(name) << QSize(36, 36) << 1;
        for (const char* name : {"music_icon", "photo_icon", "video_icon"})
            QTest::newRow(name) << QStringLiteral("/image/icon/message/%1.png").arg(name) << QSize(36, 36) << 1;
        for (const char* name : {"cell_open", "cell_export", "cell_delete", "cell_chat"})
            QTest::newRow(name) << QStringLiteral("/image/common/%1.png").arg(name) << QSize(28, 28) << 4;
        // The play button has the same four-cell layout as the other cell buttons, but with a
        // larger cell.
        QTest::newRow("cell_play") << "/image/common/cell_play.png" << QSize(32, 32) << 4;
        for (const char* name : {"def_image", "def_video", "def_audio", "head_Starred"})
            QTest::newRow(name) << QStringLiteral("/image/MainWgt/Recovery/%1.png").arg(name) << QSize(60, 60) << 1;
        for (const char* name : {"btn_search", "icon_select"})
            QTest::newRow(name) << QStringLiteral("/image/MainWgt/Recovery/%1.png").arg(name) << QSize(16, 16) << 1;
        QTest::newRow("btn_calendar") << "/image/MainWgt/Recovery/btn_calendar.png" << QSize(16, 16) << 4;
        for (const char* name : {"head1", "head2"})
            QTest::newRow(name) << QStringLiteral("/image/MainWgt/Recovery/%1.png").arg(name) << QSize(30, 30) << 1;
        for (const char* name : {"btn_sort", "btn_layout"})
            QTest::newRow(name) << QStringLiteral("/image/MainWgt/Recovery/%1.png").arg(name) << QSize(24, 24) << 4;
        for (const char* name : {"order_flag_up", "order_flag_down"})
            QTest::newRow(name) << QStringLiteral("/image/MainWgt/Recovery/%1.png").arg(name) << QSize(8, 6) << 1;
    }

    void pictureExistsAtItsStoredSize()
    {
        QFETCH(QString, path);
        QFETCH(QSize, logicalCell);
        QFETCH(int, cells);
        const QImage picture(QTKProjectPath::getResourcePath(path));
        // The path serves as the failure message, so a missing picture names itself.
        QVERIFY2(!picture.isNull(), qPrintable(path));
        // Only the width is multiplied by the cell count, because the state cells lie in one
        // horizontal strip.
        QCOMPARE(picture.size(), QSize(logicalCell.width() * 2 * cells, logicalCell.height() * 2));
        QVERIFY(picture.hasAlphaChannel());
    }

    void stateCellsDiffer()
    {
        const QImage strip(QTKProjectPath::getResourcePath("/image/common/btn_common.png"));
        // The strip holds four equal state cells, so one cell is a quarter of the width.
        const int cell = strip.width() / 4;
        // The centre of the first cell; adding whole cell widths reaches the same spot in each
        // later cell.
        const QPoint middle(cell / 2, strip.height() / 2);
        QSet<QRgb> colours;
        for (int i = 0; i < 4; ++i)
            colours.insert(strip.pixel(middle + QPoint(i * cell, 0)));
        // Four distinct colours show that no two state cells are drawn alike at their centre.
        QCOMPARE(colours.size(), 4);
        // The first state cell is pinned to one exact fill colour.
        QCOMPARE(strip.pixelColor(middle), QColor(39, 130, 225));
    }

    // Every page shows its background from one decoded copy.
    void aPictureShownTwiceIsDecodedOnce()
    {
        const QString path = QTKProjectPath::getResourcePath("/image/common/bg_common.png");
        // load returns an image by value, while loadNew returns a heap image that the test takes
        // over through unique_ptr.
        const QImage first = QTKPictureFile::load(path);
        const std::unique_ptr<QImage> second(QTKPictureFile::loadNew(path));
        QVERIFY(!first.isNull());
        // Equal pixel addresses mean both results share one decoded buffer rather than decoding
        // the file twice.
        QCOMPARE(second->constBits(), first.constBits());
        // The heap copy carries the loader's picture ratio, so it paints at its logical size.
        QCOMPARE(second->devicePixelRatio(), QTKPictureFile::kPictureRatio);
    }

    void aPictureWrittenAnewIsReadAnew()
    {
        // The file is written twice under one name, and the second write changes both size and
        // colour.
        QTemporaryDir folder;
        const QString path = folder.filePath("picture.png");
        QImage red(8, 4, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(path));
        const QImage held = QTKPictureFile::load(path);
        QImage blue(16, 4, QImage::Format_ARGB32);
        blue.fill(Qt::blue);
        QVERIFY(blue.save(path));
        const QImage fresh = QTKPictureFile::load(path);
        // The second load must show the new 16 x 4 blue content, so a cached entry for the path is
        // not reused once the file has changed.
        QCOMPARE(fresh.size(), QSize(16, 4));
        QCOMPARE(fresh.pixelColor(0, 0), QColor(Qt::blue));
        // The image loaded earlier keeps its red pixels after the file is rewritten.
        QCOMPARE(held.pixelColor(0, 0), QColor(Qt::red));
    }

    void aMissingOrBrokenPictureLoadsNothing()
    {
        QTemporaryDir folder;
        QVERIFY(QTKPictureFile::load(folder.filePath("missing.png")).isNull());
        // For a missing file, loadNew returns no object at all.
        QVERIFY(!std::unique_ptr<QImage>(QTKPictureFile::loadNew(folder.filePath("missing.png"))));
        // A folder path is not a picture and also yields a null image.
        QVERIFY(QTKPictureFile::load(folder.path()).isNull());
        QFile broken(folder.filePath("broken.png"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        broken.close();
        const std::unique_ptr<QImage> image(QTKPictureFile::loadNew(broken.fileName()));
        // A file that exists but does not decode is handled differently: loadNew returns an
        // object, and that object is a null image.
        QVERIFY(image && image->isNull());
    }
};

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
