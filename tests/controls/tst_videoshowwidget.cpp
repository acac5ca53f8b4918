/*
 * Tests QTKVideoFrame, which copies decoder pictures into padded planes, and QTKVideoShowWidget,
 * which queues frames handed over from another thread and draws them with OpenGL. Frames enter
 * through showImage or showYUVImage on a worker thread, each raising pendingFrameCount, and the
 * GUI thread drains the queue. Once nine picture frames are pending, further ones are dropped and
 * logged, while empty frames still queue. StdoutCapture and TestLog check that drop messages reach
 * the log and not standard output. Drawing cases need an OpenGL context.
 */
#include "EventWait.h"
#include "MMLog.h"
#include "QTKVideoFrame.h"
#include "QTKVideoShowWidget.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// Collects what the code under test prints to standard output.
class StdoutCapture
{
public:
    // Flushes first, so earlier buffered output stays on the real stdout. Then it points the
    // stdout descriptor at a temporary file and keeps a duplicate of the old one for restore.
    StdoutCapture()
    {
        m_file.open();
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        ::dup2(m_file.handle(), STDOUT_FILENO);
    }
    ~StdoutCapture() { restore(); }

    QString text()
    {
        // Restoring flushes buffered output into the file before it is read; a later restore does
        // nothing because m_saved is then -1.
        restore();
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    // -1 once stdout is restored, so the dup2 and close run only once.
    int m_saved = -1;
};

// The program's log, open in a folder of the test's own while it lives.
class TestLog
{
public:
    TestLog()
    {
        // The log goes to log.txt in m_dir. The folder is deleted only after the destructor body
        // has closed the log, since members are destroyed after it.
        MMLogEnable(1);
        MMLogInit(QFile::encodeName(m_dir.path()).constData(), "log.txt");
    }
    ~TestLog()
    {
        MMLogClose();
        MMLogEnable(0);
    }
    int count(const QByteArray& message) const
    {
        QFile file(m_dir.filePath(QStringLiteral("log.txt")));
        // -1 when the log can't be opened, so a missing log never matches an expected count.
        return file.open(QIODevice::ReadOnly) ? file.readAll().count(message) : -1;
    }

private:
    QTemporaryDir m_dir;
};

// A packed B, G, R, A picture of one colour.
std::vector<unsigned char> packedPicture(int width, int height, int stride, QColor color)
{
    // Each row is stride bytes, and bytes past width * 4 stay zero; width 100 with stride 512
    // leaves 112 zero bytes per row.
    std::vector<unsigned char> pixels(size_t(stride) * size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* pixel = &pixels[size_t(y * stride + x * 4)];
            pixel[0] = uchar(color.blue());
            pixel[1] = uchar(color.green());
            pixel[2] = uchar(color.red());
            pixel[3] = 255;
        }
    return pixels;
}

// A YUV 4:2:0 picture of one colour, planes sized for the line sizes.
struct YuvPicture
{
    YuvPicture(int width, int height, const int sizes[3], uchar y, uchar u, uchar v)
        : width(width), height(height)
    {
        // Chroma has half the rows, rounded up: a height of 3 gives 2 chroma rows.
        const int chromaRows = (height + 1) / 2;
        std::copy(sizes, sizes + 3, lineSizes);
        luma.assign(size_t(sizes[0] * height), y);
        cb.assign(size_t(sizes[1] * chromaRows), u);
        cr.assign(size_t(sizes[2] * chromaRows), v);
        planes[0] = luma.data();
        planes[1] = cb.data();
        planes[2] = cr.data();
    }
    int width;
    int height;
    int lineSizes[3];
    std::vector<unsigned char> luma, cb, cr;
    // Pointers into the three vectors, in the layout fromYuv420 and showYUVImage take; they point
    // into this object's own vectors.
    unsigned char* planes[3];
};

// Hands frames over from a thread of its own, as the decoder does.
void fromDecoderThread(const std::function<void()>& work)
{
    // Starts work on a new thread and joins it before returning, so every frame has been handed
    // over before the test inspects the queue.
    QThread* thread = QThread::create(work);
    thread->start();
    thread->wait();
    delete thread;
}

bool canRenderWithOpenGL()
{
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    // True only if a context is created and made current on an offscreen surface.
    return context.create() && context.makeCurrent(&surface);
}

// Only the offscreen platform may lack OpenGL; on a display (xvfb-run in CI)
// the drawing cases must run, so a missing OpenGL there fails them.
bool drawingUnavailable()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen") && !canRenderWithOpenGL();
}

bool isNear(QColor actual, QColor expected)
{
    // Each colour channel may differ by up to 8, to allow for filtering and conversion rounding;
    // alpha is not compared.
    return qAbs(actual.red() - expected.red()) <= 8 && qAbs(actual.green() - expected.green()) <= 8
           && qAbs(actual.blue() - expected.blue()) <= 8;
}

} // namespace

class TestVideoShowWidget : public QObject
{
    Q_OBJECT

private slots:
    void textureSizeIsAPowerOfTwoOfAtLeast128_data()
    {
        QTest::addColumn<int>("needed");
        QTest::addColumn<int>("size");
        // The smallest power of two that is at least the needed size and at least 128: 361 gives
        // 512, and 50 gives 128.
        QTest::newRow("small") << 50 << 128;
        QTest::newRow("exact") << 256 << 256;
        QTest::newRow("above") << 361 << 512;
        QTest::newRow("wide") << 640 << 1024;
    }

    void textureSizeIsAPowerOfTwoOfAtLeast128()
    {
        QFETCH(int, needed);
        QFETCH(int, size);
        QCOMPARE(QTKVideoShowWidget::textureSizeFor(needed), size);
    }

    void oddYuvFrameRepeatsItsLastLumaRow()
    {
        // A 6 by 3 picture with 8-byte luma lines and 4-byte chroma lines.
        const int sizes[3] = {8, 4, 4};
        YuvPicture picture(6, 3, sizes, 50, 60, 70);
        // Marks byte 1 of the last luma row so that its copy into the padding row can be traced.
        picture.luma[size_t(2 * 8 + 1)] = 99;

        const auto frame = QTKVideoFrame::fromYuv420(picture.planes, 6, 3, picture.lineSizes);
        // Height 3 is padded to 4, and the added luma row repeats row 2, so row 3 also holds 99 at
        // offset 1.
        QCOMPARE(frame->paddedHeight(), 4);
        QCOMPARE(frame->plane(0).size(), 8 * 4);
        QCOMPARE(frame->plane(0).mid(3 * 8, 8), frame->plane(0).mid(2 * 8, 8));
        QCOMPARE(uchar(frame->plane(0).at(3 * 8 + 1)), uchar(99));
        // Two chroma rows for the padded height of 4, each one line of 4 bytes.
        QCOMPARE(frame->plane(1).size(), 4 * 2);
        // Chroma width 3: the fourth byte of every chroma row is neutral.
        for (int row = 0; row < 2; ++row) {
            QCOMPARE(uchar(frame->plane(1).at(row * 4 + 2)), uchar(60));
            QCOMPARE(uchar(frame->plane(1).at(row * 4 + 3)), uchar(128));
            QCOMPARE(uchar(frame->plane(2).at(row * 4 + 3)), uchar(128));
        }
    }

    void packedFrameCopiesEveryRowWithItsStride()
    {
        auto pixels = packedPicture(100, 50, 512, Qt::red);
        // Clearing the source afterwards shows the frame holds its own copy: byte 2, the red of
        // the first pixel in row 49, stays 255.
        const auto frame = QTKVideoFrame::fromPacked(pixels.data(), 100, 50, 512);
        pixels.assign(pixels.size(), 0);
        QVERIFY(frame->hasPicture());
        QCOMPARE(frame->plane(0).size(), 50 * 512);
        QCOMPARE(uchar(frame->plane(0).at(49 * 512 + 2)), uchar(255));
        // A null source, or a width whose 4 bytes per pixel exceed the stride (200 * 4 = 800 >
        // 512), gives a frame without a picture.
        QVERIFY(!QTKVideoFrame::fromPacked(nullptr, 100, 50, 512)->hasPicture());
        QVERIFY(!QTKVideoFrame::fromPacked(pixels.data(), 200, 50, 512)->hasPicture());
    }

    void framesBeyondNinePendingAreDropped()
    {
        QTKVideoShowWidget view;
        QSignalSpy drawSignals(&view, &QTKVideoShowWidget::emitDrawImageData);
        auto pixels = packedPicture(16, 16, 64, Qt::green);
        TestLog log;
        StdoutCapture output;

        // Of ten frames, nine queue and each emits a draw signal; the tenth is dropped and logged
        // once.
        fromDecoderThread([&] {
            for (int i = 0; i < 10; ++i)
                view.showImage(pixels.data(), 16, 16, 64);
        });
        QCOMPARE(view.pendingFrameCount(), 9);
        QCOMPARE(drawSignals.count(), 9);
        // Said in the log, never on the terminal.
        QCOMPARE(log.count("[UI] showImage too slow..."), 1);
        QCOMPARE(output.text(), QString());

        // A frame without data clears the picture and is never dropped.
        fromDecoderThread([&] { view.showImage(nullptr, 0, 0, 0); });
        QCOMPARE(view.pendingFrameCount(), 10);
    }

    void yuvFramesBeyondNinePendingAreDropped()
    {
        QTKVideoShowWidget view;
        const int sizes[3] = {16, 8, 8};
        YuvPicture picture(16, 16, sizes, 128, 128, 128);
        TestLog log;
        StdoutCapture output;

        // Of eleven frames, nine queue and two are dropped, logging twice; the empty frame still
        // queues, making ten.
        fromDecoderThread([&] {
            for (int i = 0; i < 11; ++i)
                view.showYUVImage(picture.planes, 16, 16, picture.lineSizes);
            view.showYUVImage(nullptr, 0, 0, nullptr);
        });
        QCOMPARE(view.pendingFrameCount(), 10);
        QCOMPARE(log.count("[UI] showYUVImage too slow..."), 2);
        QCOMPARE(output.text(), QString());
    }

    void withoutAContextQueuedFramesAreDroppedOnTheGuiThread()
    {
        // The view is never shown, so there is no context: the GUI thread discards queued frames
        // and frameSize stays 0 by 0.
        QTKVideoShowWidget view;
        auto pixels = packedPicture(16, 16, 64, Qt::green);
        fromDecoderThread([&] {
            for (int i = 0; i < 5; ++i)
                view.showImage(pixels.data(), 16, 16, 64);
        });
        QCOMPARE(view.pendingFrameCount(), 5);
        WAIT_FOR_COMPARE(view.pendingFrameCount(), 0);
        QCOMPARE(view.frameSize(), QSize(0, 0));

        // Room again: the next frames are taken.
        fromDecoderThread([&] { view.showImage(pixels.data(), 16, 16, 64); });
        QCOMPARE(view.pendingFrameCount(), 1);
        // reset empties the queue at once, without waiting for the GUI thread.
        view.reset();
        QCOMPARE(view.pendingFrameCount(), 0);
    }

    // Needs a display with OpenGL (run under xvfb-run); skipped offscreen.
    void packedFrameIsShownOverTheWholeView()
    {
        if (drawingUnavailable())
            QSKIP("no OpenGL display");
        QTKVideoShowWidget view;
        view.resize(200, 100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // Top half red, bottom half blue: the first row shows at the top.
        auto pixels = packedPicture(100, 50, 512, Qt::red);
        const auto blue = packedPicture(100, 25, 512, Qt::blue);
        // Overwrites rows 25 to 49, which start 25 * 512 bytes into the buffer, with blue.
        std::copy(blue.begin(), blue.end(), pixels.begin() + 25 * 512);
        fromDecoderThread([&] { view.showImage(pixels.data(), 100, 50, 512); });
        WAIT_FOR_COMPARE(view.pendingFrameCount(), 0);

        QCOMPARE(view.frameSize(), QSize(100, 50));
        // Both sides are padded to 128. The drawn part is 100/128 = 0.78125 wide and 50/128 =
        // 0.390625 high, stretched over the 200 by 100 view.
        QCOMPARE(view.textureSize(), QSize(128, 128));
        QCOMPARE(view.textureExtent(), QPointF(0.78125, 0.390625));
        const QImage shown = view.grabFramebuffer();
        QVERIFY(isNear(shown.pixelColor(100, 20), Qt::red));
        QVERIFY(isNear(shown.pixelColor(100, 80), Qt::blue));
        // A point near the top-right corner shows the picture reaches the view's right edge and
        // not the texture's padding.
        QVERIFY(isNear(shown.pixelColor(195, 5), Qt::red));

        // The empty frame clears the picture, so only the background colour set here remains.
        view.setBackgroundColor(QColor(0, 128, 0));
        fromDecoderThread([&] { view.showImage(nullptr, 0, 0, 0); });
        WAIT_FOR_COMPARE(view.pendingFrameCount(), 0);
        QVERIFY(isNear(view.grabFramebuffer().pixelColor(100, 50), QColor(0, 128, 0)));
    }

    void yuvFrameIsConvertedByTheShader()
    {
        if (drawingUnavailable())
            QSKIP("no OpenGL display");
        QTKVideoShowWidget view;
        view.resize(320, 180);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // Studio-range red: Y 81, U 90, V 240.
        const int sizes[3] = {640, 320, 320};
        YuvPicture picture(640, 360, sizes, 81, 90, 240);
        fromDecoderThread([&] { view.showYUVImage(picture.planes, 640, 360, picture.lineSizes); });
        WAIT_FOR_COMPARE(view.pendingFrameCount(), 0);

        // 640 rounds up to 1024 and 360 to 512, giving an extent of 640/1024 = 0.625 by 360/512 =
        // 0.703125.
        QCOMPARE(view.textureSize(), QSize(1024, 512));
        QCOMPARE(view.textureExtent(), QPointF(0.625, 0.703125));
        const QImage shown = view.grabFramebuffer();
        QVERIFY2(isNear(shown.pixelColor(160, 90), QColor(255, 0, 0)),
                 qPrintable(shown.pixelColor(160, 90).name()));
        // Near the bottom-right corner, red shows the extent, not the padding, fills the view.
        QVERIFY(isNear(shown.pixelColor(315, 175), QColor(255, 0, 0)));
    }
};

QTEST_MAIN(TestVideoShowWidget)
#include "tst_videoshowwidget.moc"
