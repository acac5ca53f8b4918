/*
 * Shows packed BGRA or YUV 4:2:0 video frames in an OpenGL widget. showImage and showYUVImage copy
 * a frame into a QTKVideoFrame, queue it under a mutex, count it in pending and emit a signal
 * connected to drawImageData or drawYUVImageData. Each of those takes the oldest frame through
 * drawOldestFrame, uploads it into power-of-two textures with the context current, and schedules a
 * repaint. paintGL clears to the background colour and draws the picture on a quad, through the
 * fixed pipeline for packed frames or through the YUV shader program. reset drops all GL objects,
 * the queue and the count.
 */
#include "QTKVideoShowWidget.h"

#include "QTKVideoFrame.h"

#include "MMLog.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_2_0>

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

namespace {

// More frames than this waiting for the GUI thread and new ones are dropped.
constexpr int kMaxPendingFrames = 9;
// Textures are never smaller than 128 pixels a side; textureSizeFor doubles from here.
constexpr int kMinTextureSize = 128;

const char* const kVertexShader =
    "attribute vec4 vPosition;\n"
    "attribute vec2 a_texCoord;\n"
    "varying vec2 tc;\n"
    "void main(void)\n"
    "{\n"
    "    gl_Position = vPosition;\n"
    "    tc = a_texCoord;\n"
    "}\n";

// Reads the three planes at the same coordinate, removes the luma offset 0.0625 and the chroma
// offset 0.5, and multiplies by a matrix written column by column, the order GLSL mat3 takes.
const char* const kFragmentShader =
    "varying vec2 tc;\n"
    "uniform sampler2D SamplerY;\n"
    "uniform sampler2D SamplerU;\n"
    "uniform sampler2D SamplerV;\n"
    "void main(void)\n"
    "{\n"
    "    vec3 yuv;\n"
    "    vec3 rgb;\n"
    "    yuv.x = texture2D(SamplerY, tc).r - 0.0625;\n"
    "    yuv.y = texture2D(SamplerU, tc).r - 0.5;\n"
    "    yuv.z = texture2D(SamplerV, tc).r - 0.5;\n"
    "    rgb = mat3(1.164, 1.164, 1.164, 0, -0.392, 2.017, 1.596, -0.813, 0) * yuv;\n"
    "    gl_FragColor = vec4(rgb, 1);\n"
    "}\n";

// Null when the context cannot give the legacy functions the view draws with.
QOpenGLFunctions_2_0* legacyFunctions(QOpenGLContext* context)
{
    if (!context || !context->isValid())
        return nullptr;
    auto* gl = context->versionFunctions<QOpenGLFunctions_2_0>();
    // initializeOpenGLFunctions must succeed before any call through gl; a failure gives null,
    // just like a missing context.
    return gl && gl->initializeOpenGLFunctions() ? gl : nullptr;
}

void setLinearFilters(QOpenGLFunctions_2_0* gl)
{
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

} // namespace

class QTKVideoShowWidgetPrivate
{
public:
    // A GL name of zero means not yet created; paintGL draws through the fixed pipeline once
    // packedTexture exists.
    GLuint packedTexture = 0;
    GLuint planeTextures[3] = {0, 0, 0};
    GLuint program = 0;
    GLuint vertexShader = 0;
    GLuint fragmentShader = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    // Texture sizes are powers of two of at least 128; extentX and extentY are the fraction of
    // each texture the picture fills and serve as the far texture coordinates.
    int textureWidth = 0;
    int textureHeight = 0;
    float extentX = 1.0f;
    float extentY = 1.0f;
    // Counts frames queued but not yet taken by a draw slot; the show calls compare it with
    // kMaxPendingFrames before queueing.
    std::atomic<int> pending{0};
    // A standard lock, which the thread sanitizer sees (the system's Qt is not built with it).
    std::mutex queueMutex;
    std::deque<std::unique_ptr<QTKVideoFrame>> queue;
    QColor background = Qt::black;

    void enqueue(std::unique_ptr<QTKVideoFrame> frame)
    {
        const std::lock_guard<std::mutex> lock(queueMutex);
        queue.push_back(std::move(frame));
    }

    // Frames come out in arrival order; an empty queue gives null.
    std::unique_ptr<QTKVideoFrame> takeOldest()
    {
        const std::lock_guard<std::mutex> lock(queueMutex);
        if (queue.empty())
            return nullptr;
        std::unique_ptr<QTKVideoFrame> frame = std::move(queue.front());
        queue.pop_front();
        return frame;
    }

    // A zero frame size makes paintGL clear to the background only; textures and extents are kept.
    void clearPicture()
    {
        frameWidth = 0;
        frameHeight = 0;
        textureWidth = 0;
        textureHeight = 0;
    }

    void setFrameAndTexture(int width, int height, int texWidth, int texHeight)
    {
        frameWidth = width;
        frameHeight = height;
        textureWidth = texWidth;
        textureHeight = texHeight;
        // A 1920 by 1080 frame in a 2048 by 2048 texture gives extentX 0.9375 and extentY
        // 0.52734375.
        extentX = float(width) / float(texWidth);
        extentY = float(height) / float(texHeight);
    }

    GLuint compileShader(QOpenGLFunctions_2_0* gl, GLenum type, const char* source)
    {
        const GLuint shader = gl->glCreateShader(type);
        gl->glShaderSource(shader, 1, &source, nullptr);
        gl->glCompileShader(shader);
        GLint compiled = GL_FALSE;
        gl->glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled == GL_TRUE)
            return shader;
        gl->glDeleteShader(shader);
        return 0;
    }

    // Attribute locations 0 and 1 are bound before linking because paintPlanes feeds its vertex
    // and texture arrays to those indices. On any failure the created objects are deleted and
    // program stays 0, so the next YUV frame tries the build again.
    bool buildProgram(QOpenGLFunctions_2_0* gl)
    {
        const GLuint vertex = compileShader(gl, GL_VERTEX_SHADER, kVertexShader);
        const GLuint fragment = compileShader(gl, GL_FRAGMENT_SHADER, kFragmentShader);
        if (!vertex || !fragment) {
            gl->glDeleteShader(vertex);
            gl->glDeleteShader(fragment);
            return false;
        }
        const GLuint linked = gl->glCreateProgram();
        gl->glAttachShader(linked, vertex);
        gl->glAttachShader(linked, fragment);
        gl->glBindAttribLocation(linked, 0, "vPosition");
        gl->glBindAttribLocation(linked, 1, "a_texCoord");
        gl->glLinkProgram(linked);
        GLint status = GL_FALSE;
        gl->glGetProgramiv(linked, GL_LINK_STATUS, &status);
        if (status != GL_TRUE) {
            gl->glDeleteProgram(linked);
            gl->glDeleteShader(vertex);
            gl->glDeleteShader(fragment);
            return false;
        }
        program = linked;
        vertexShader = vertex;
        fragmentShader = fragment;
        gl->glUseProgram(program);
        // One texture per plane; paintPlanes ties the Y, U and V samplers to texture units 0, 1
        // and 2.
        gl->glGenTextures(3, planeTextures);
        return true;
    }

    void allocatePlaneTextures(QOpenGLFunctions_2_0* gl, const QTKVideoFrame& frame)
    {
        // The width must hold the luma line and twice the chroma line, because chroma textures are
        // half as wide: luma 1920 and chroma 960 give 1920, so 2048 pixels. Texture heights are
        // even, so they also hold the padded row count.
        const int widest = qMax(2 * qMax(frame.lineSize(1), frame.lineSize(2)), frame.lineSize(0));
        const int texWidth = QTKVideoShowWidget::textureSizeFor(widest);
        const int texHeight = QTKVideoShowWidget::textureSizeFor(frame.height());
        setFrameAndTexture(frame.width(), frame.height(), texWidth, texHeight);

        // The blank fill is video black: 16 for luma, and 128 for chroma in the first quarter,
        // which is the size of each half-by-half chroma texture.
        std::vector<unsigned char> blank(size_t(texWidth) * size_t(texHeight), 16);
        gl->glActiveTexture(GL_TEXTURE0);
        gl->glBindTexture(GL_TEXTURE_2D, planeTextures[0]);
        setLinearFilters(gl);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, texWidth, texHeight, 0, GL_LUMINANCE,
                         GL_UNSIGNED_BYTE, blank.data());
        std::fill(blank.begin(), blank.begin() + blank.size() / 4, 128);
        for (int index = 1; index <= 2; ++index) {
            gl->glActiveTexture(GL_TEXTURE0 + index);
            gl->glBindTexture(GL_TEXTURE_2D, planeTextures[index]);
            setLinearFilters(gl);
            gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, texWidth / 2, texHeight / 2, 0,
                             GL_LUMINANCE, GL_UNSIGNED_BYTE, blank.data());
        }
    }

    bool planeTexturesFit(const QTKVideoFrame& frame) const
    {
        // Textures are rebuilt when the frame size changes or a line no longer fits; a smaller
        // line size alone keeps them.
        return frame.width() == frameWidth && frame.height() == frameHeight
               && frame.lineSize(0) <= textureWidth && frame.lineSize(1) <= textureWidth / 2
               && frame.lineSize(2) <= textureWidth / 2;
    }

    void uploadPlanes(QOpenGLFunctions_2_0* gl, const QTKVideoFrame& frame)
    {
        // Each texture row takes a whole source line, padding included, and the chroma planes take
        // half the padded luma rows.
        const int rows[3] = {frame.paddedHeight(), frame.paddedHeight() / 2, frame.paddedHeight() / 2};
        for (int index = 0; index < 3; ++index) {
            gl->glActiveTexture(GL_TEXTURE0 + index);
            gl->glBindTexture(GL_TEXTURE_2D, planeTextures[index]);
            gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.lineSize(index), rows[index],
                                GL_LUMINANCE, GL_UNSIGNED_BYTE, frame.plane(index).constData());
        }
    }

    void paintPlanes(QOpenGLFunctions_2_0* gl)
    {
        const GLfloat vertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
        // The strip's corners run bottom-left, bottom-right, top-left, top-right. The first
        // uploaded row sits at texture v 0 and so is shown at the top, while the extents crop the
        // unused texture space.
        const GLfloat texCoords[] = {0.0f, extentY, extentX, extentY, 0.0f, 0.0f, extentX, 0.0f};
        gl->glUseProgram(program);
        gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, vertices);
        gl->glEnableVertexAttribArray(0);
        gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
        gl->glEnableVertexAttribArray(1);
        const char* samplers[3] = {"SamplerY", "SamplerU", "SamplerV"};
        for (int index = 0; index < 3; ++index) {
            gl->glActiveTexture(GL_TEXTURE0 + index);
            gl->glBindTexture(GL_TEXTURE_2D, planeTextures[index]);
            gl->glUniform1i(gl->glGetUniformLocation(program, samplers[index]), index);
        }
        gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        gl->glDisableVertexAttribArray(0);
        gl->glDisableVertexAttribArray(1);
    }

    // The fixed-function path needs program 0; it draws the same cropped quad with the texture's
    // first row at the top.
    void paintPacked(QOpenGLFunctions_2_0* gl)
    {
        gl->glUseProgram(0);
        gl->glEnable(GL_TEXTURE_2D);
        gl->glActiveTexture(GL_TEXTURE0);
        gl->glBindTexture(GL_TEXTURE_2D, packedTexture);
        gl->glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        gl->glBegin(GL_QUADS);
        gl->glTexCoord2f(0.0f, 0.0f);
        gl->glVertex2f(-1.0f, 1.0f);
        gl->glTexCoord2f(0.0f, extentY);
        gl->glVertex2f(-1.0f, -1.0f);
        gl->glTexCoord2f(extentX, extentY);
        gl->glVertex2f(1.0f, -1.0f);
        gl->glTexCoord2f(extentX, 0.0f);
        gl->glVertex2f(1.0f, 1.0f);
        gl->glEnd();
    }

    // Without functions the names are only forgotten, not deleted.
    void releaseGl(QOpenGLFunctions_2_0* gl)
    {
        if (gl) {
            gl->glDeleteTextures(1, &packedTexture);
            gl->glDeleteTextures(3, planeTextures);
            gl->glDeleteProgram(program);
            gl->glDeleteShader(vertexShader);
            gl->glDeleteShader(fragmentShader);
        }
        packedTexture = 0;
        std::fill(std::begin(planeTextures), std::end(planeTextures), 0u);
        program = vertexShader = fragmentShader = 0;
    }
};

QTKVideoShowWidget::QTKVideoShowWidget(QWidget* parent)
    : QOpenGLWidget(parent)
    , d(new QTKVideoShowWidgetPrivate)
{
    // The slots do the GL work in the widget's thread; when a show call comes from another thread,
    // Qt's automatic connection queues the slot there.
    connect(this, &QTKVideoShowWidget::emitDrawImageData, this, &QTKVideoShowWidget::drawImageData);
    connect(this, &QTKVideoShowWidget::emitDrawYUVImageData, this,
            &QTKVideoShowWidget::drawYUVImageData);
    setMouseTracking(true);
}

QTKVideoShowWidget::~QTKVideoShowWidget()
{
    // reset makes the context current to delete GL objects, so the context is released again
    // before the private data goes.
    reset();
    if (context())
        doneCurrent();
    delete d;
}

int QTKVideoShowWidget::textureSizeFor(int needed)
{
    // Doubles from 128 to the first power of two not below needed: 1920 gives 2048, and 0 or less
    // gives 128.
    int size = kMinTextureSize;
    while (size < needed)
        size *= 2;
    return size;
}

void QTKVideoShowWidget::showImage(unsigned char* data, unsigned int width, unsigned int height,
                                   unsigned int stride)
{
    // The limit applies only to frames with data; a null pointer, which clears the view, is always
    // queued.
    if (data && d->pending.load() >= kMaxPendingFrames) {
        MMLog("[UI] showImage too slow...");
        return;
    }
    // The count rises before the frame is queued; each emit matches one queued frame, which one
    // later draw call takes.
    ++d->pending;
    d->enqueue(QTKVideoFrame::fromPacked(data, width, height, stride));
    emit emitDrawImageData();
}

void QTKVideoShowWidget::showYUVImage(unsigned char** planes, int width, int height, int* lineSizes)
{
    if (planes && d->pending.load() >= kMaxPendingFrames) {
        MMLog("[UI] showYUVImage too slow...");
        return;
    }
    ++d->pending;
    d->enqueue(QTKVideoFrame::fromYuv420(planes, width, height, lineSizes));
    emit emitDrawYUVImageData();
}

void QTKVideoShowWidget::drawOldestFrame(
    const std::function<bool(QOpenGLFunctions_2_0*, const QTKVideoFrame&)>& upload)
{
    std::unique_ptr<QTKVideoFrame> frame = d->takeOldest();
    if (!frame)
        return;
    // Without a valid context the frame is dropped, but pending still goes down.
    if (context() && context()->isValid()) {
        makeCurrent();
        // A failed upload, an empty frame or missing GL functions clear the frame size, so the
        // next paint shows only the background.
        if (!upload(legacyFunctions(context()), *frame))
            d->clearPicture();
        update();
    }
    --d->pending;
}

void QTKVideoShowWidget::drawImageData()
{
    drawOldestFrame([this](QOpenGLFunctions_2_0* gl, const QTKVideoFrame& frame) {
        if (!gl || !frame.hasPicture())
            return false;
        if (!d->packedTexture) {
            gl->glEnable(GL_TEXTURE_2D);
            gl->glUseProgram(0);
            gl->glGenTextures(1, &d->packedTexture);
        }
        // Whole stride rows are uploaded: a 1918-pixel frame with stride 7680 sends 1920 pixels a
        // row into a 2048-wide texture, and the extent crops at 1918.
        const int rowPixels = frame.lineSize(0) / 4;
        gl->glActiveTexture(GL_TEXTURE0);
        gl->glBindTexture(GL_TEXTURE_2D, d->packedTexture);
        // Storage is reallocated, with no data, only when the frame size changes or a row outgrows
        // the texture, and the extents are recomputed then.
        if (frame.width() != d->frameWidth || frame.height() != d->frameHeight
            || rowPixels > d->textureWidth) {
            d->setFrameAndTexture(frame.width(), frame.height(), textureSizeFor(rowPixels),
                                  textureSizeFor(frame.height()));
            setLinearFilters(gl);
            gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, d->textureWidth, d->textureHeight, 0, GL_BGRA,
                             GL_UNSIGNED_BYTE, nullptr);
        }
        // No alignment padding is assumed, so each line follows the previous one directly in the
        // copied plane.
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, rowPixels, frame.height(), GL_BGRA,
                            GL_UNSIGNED_BYTE, frame.plane(0).constData());
        return true;
    });
}

void QTKVideoShowWidget::drawYUVImageData()
{
    drawOldestFrame([this](QOpenGLFunctions_2_0* gl, const QTKVideoFrame& frame) {
        // The program is built on the first YUV frame that has working GL functions.
        if (gl && !d->program) {
            gl->glEnable(GL_TEXTURE_2D);
            d->buildProgram(gl);
        }
        if (!gl || !d->program || !frame.hasPicture())
            return false;
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (!d->planeTexturesFit(frame))
            d->allocatePlaneTextures(gl, frame);
        d->uploadPlanes(gl, frame);
        return true;
    });
}

void QTKVideoShowWidget::reset()
{
    QOpenGLFunctions_2_0* gl = nullptr;
    // Without a valid context, GL names are zeroed but not deleted.
    if (context() && context()->isValid()) {
        makeCurrent();
        gl = legacyFunctions(context());
    }
    d->releaseGl(gl);
    d->clearPicture();
    d->extentX = 1.0f;
    d->extentY = 1.0f;
    const std::lock_guard<std::mutex> lock(d->queueMutex);
    d->queue.clear();
    d->pending = 0;
}

void QTKVideoShowWidget::setBackgroundColor(QColor color)
{
    d->background = color;
}

void QTKVideoShowWidget::setUpdatesEnabled(bool)
{
}

int QTKVideoShowWidget::pendingFrameCount() const
{
    return d->pending.load();
}

QSize QTKVideoShowWidget::frameSize() const
{
    return QSize(d->frameWidth, d->frameHeight);
}

QSize QTKVideoShowWidget::textureSize() const
{
    return QSize(d->textureWidth, d->textureHeight);
}

QPointF QTKVideoShowWidget::textureExtent() const
{
    return QPointF(d->extentX, d->extentY);
}

void QTKVideoShowWidget::initializeGL()
{
    makeCurrent();
}

void QTKVideoShowWidget::resizeGL(int width, int height)
{
    makeCurrent();
    // The viewport follows the widget, so the quad spanning -1 to 1 fills it.
    if (QOpenGLFunctions_2_0* gl = legacyFunctions(context()))
        gl->glViewport(0, 0, width, height);
}

void QTKVideoShowWidget::paintGL()
{
    makeCurrent();
    QOpenGLFunctions_2_0* gl = legacyFunctions(context());
    if (!gl)
        return;
    gl->glClearColor(float(d->background.redF()), float(d->background.greenF()),
                     float(d->background.blueF()), 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    if (d->frameWidth == 0 || d->frameHeight == 0)
        return;
    // Packed frames draw through the fixed pipeline once their texture exists; otherwise the YUV
    // program draws the plane textures.
    if (!d->packedTexture)
        d->paintPlanes(gl);
    else
        d->paintPacked(gl);
    gl->glFlush();
}
