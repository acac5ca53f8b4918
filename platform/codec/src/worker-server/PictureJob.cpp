#include "PictureJob.h"

#include "HeifInput.h"
#include "HeifTree.h"
#include "HevcPlanes.h"
#include "MediaProber.h"
#include "Picture.h"
#include "PlanarJpeg.h"
#include "ReadStream.h"
#include "WorkerJobNames.h"
#include "WorkerJobs.h"
#include "ravel_codec.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QThreadPool>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>

#include <libheif/heif.h>
#include <malloc.h>

#include <sys/mman.h>
#include <unistd.h>

namespace ravel {

namespace {

// Where a JPEG's frame header lies: after its EXIF and profile segments.
constexpr off_t kJpegHeadBytes = 1024 * 1024;

// A progressive JPEG decodes scaled only after every coefficient of its full
// size is held: two bytes a sample. True when its frame header, among the
// first segments, says so. Read segment by segment from the file, so that
// the reader's device buffers none of it.
bool progressiveJpeg()
{
    unsigned char marker[4] = {};
    for (off_t at = 2; at + 4 <= kJpegHeadBytes;) {
        if (pread(kWorkerFileSlot, marker, sizeof(marker), at) != ssize_t(sizeof(marker)) || marker[0] != 0xFF)
            return false;
        const int kind = marker[1];
        if (kind == 0xC2 || kind == 0xC6 || kind == 0xCA || kind == 0xCE)
            return true;
        if (kind >= 0xC0 && kind <= 0xCF && kind != 0xC4 && kind != 0xC8 && kind != 0xCC)
            return false;
        at += 2 + (marker[2] << 8 | marker[3]);
    }
    return false;
}

// Sets the reader to decode the picture fitted within size and within
// maxPixels; false when it cannot be. The cheap first check: what a header
// declares past the bound is refused before the worker's limits are reached.
// A picture of size fitted within box (never enlarged; any size for an
// empty box) and within maxPixels.
QSize fittedSize(const QSize& full, const QSize& box, qint64 maxPixels)
{
    QSize wanted = full;
    if (!box.isEmpty() && (full.width() > box.width() || full.height() > box.height()))
        wanted = full.scaled(box, Qt::KeepAspectRatio);
    const qreal pixels = qreal(wanted.width()) * wanted.height();
    // Rounded down, so that the pixels stay within the bound (and the result's limit).
    if (pixels > maxPixels) {
        const qreal factor = std::sqrt(maxPixels / pixels);
        wanted = QSize(int(wanted.width() * factor), int(wanted.height() * factor));
    }
    return wanted.expandedTo(QSize(1, 1));
}

bool fitReader(QImageReader& reader, const QSize& size, qint64 maxPixels)
{
    const bool jpeg = reader.format() == "jpeg";
    const bool progressive = jpeg && progressiveJpeg();
    const QSize full = reader.size();
    if (full.isEmpty())
        return false;
    // A photo's EXIF turn comes after the scaling: the box is the stored picture's.
    reader.setAutoTransform(true);
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize wanted = fittedSize(full, turned ? size.transposed() : size, maxPixels);
    // Only a baseline JPEG decodes scaled; other formats, PNG among them,
    // decode whole before they scale, at their own depth (a 16-bit PNG takes
    // 8 bytes a pixel).
    const qint64 pixelBytes = qMax(4, QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel() / 8);
    if (qint64(full.width()) * full.height() * pixelBytes > maxPixels * 4 && (!jpeg || progressive))
        return false;
    if (wanted != full)
        reader.setScaledSize(wanted);
    return true;
}

// The result's memory mapped as a picture, so that a decoder that writes its
// rows in place (JPEG at its own size, a photo) writes them once.
class MappedResult
{
public:
    ~MappedResult()
    {
        if (m_bits)
            munmap(m_bits, m_bytes);
    }

    QImage map(const QSize& size, QImage::Format format)
    {
        constexpr size_t kBytesPerPixel = 4;
        m_bytes = size_t(size.width()) * size_t(size.height()) * kBytesPerPixel;
        if (ftruncate(kWorkerResultSlot, off_t(m_bytes)) != 0)
            return QImage();
        // Its pages made at once: faulted in one at a time they cost a chat
        // photo's thumbnail more than its decode on a virtual machine.
        void* bits = mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, kWorkerResultSlot, 0);
        if (bits == MAP_FAILED)
            return QImage();
        m_bits = static_cast<uchar*>(bits);
        return QImage(m_bits, size.width(), size.height(), int(size.width() * kBytesPerPixel), format);
    }

    bool holds(const QImage& image) const { return m_bits && image.constBits() == m_bits; }

private:
    uchar* m_bits = nullptr;
    size_t m_bytes = 0;
};

std::string doneAnswer(const QImage& image, bool alpha)
{
    return "done " + std::to_string(image.width()) + " " + std::to_string(image.height()) + " "
           + std::to_string(image.bytesPerLine()) + " "
           + std::to_string(alpha ? DEVCODEC_IMAGE_ARGB32_PREMULTIPLIED : DEVCODEC_IMAGE_RGB32);
}

// Writes a picture the job made itself to the result.
std::string answerWith(QImage image)
{
    const bool alpha = image.hasAlphaChannel();
    image.convertTo(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull() || ftruncate(kWorkerResultSlot, 0) != 0
        || !writeWorkerResult(image.constBits(), static_cast<size_t>(image.sizeInBytes())))
        return "refused";
    return doneAnswer(image, alpha);
}

// WebP (stickers, animated ones as their first frame), HEIC and AVIF have no
// plug-in of Qt's here: the prober's decoders read them, turned as they show.
bool readsThroughProber()
{
    unsigned char head[32] = {};
    const ssize_t length = pread(kWorkerFileSlot, head, sizeof(head), 0);
    return length > 12 && (WebpAnimation::isWebp(head, size_t(length)) || std::memcmp(head + 4, "ftyp", 4) == 0);
}

// A HEIF file's primary picture, where it is not its first.
void selectPrimary(MediaProber& prober)
{
    if (const MediaProber::Metadata* primary = prober.metadata("thumbnail_index"))
        prober.selectImage(std::atoi(reinterpret_cast<const char*>(primary->bytes.data())) - 1);
}

std::string decodeThroughProber(const QSize& box, qint64 maxPixels)
{
    MediaProber prober;
    // The stream takes the slot's descriptor over; the job ends with it.
    if (!prober.open(ReadStream::openView(kWorkerFileSlot, "0"))
        || (prober.formatName() != "HEIC" && prober.formatName() != "webp_pipe"))
        return "refused";
    selectPrimary(prober);
    const QSize full(prober.width(), prober.height());
    if (full.isEmpty())
        return "refused";
    const QSize wanted = fittedSize(full, box, maxPixels);
    const Picture picture = prober.decodePicture(0, wanted.width(), wanted.height());
    if (picture.isNull())
        return "refused";
    const QImage image(picture.pixels.data(), picture.width, picture.height, picture.width * 4,
                       QImage::Format_ARGB32);
    bool translucent = false;
    for (size_t at = 3; at < picture.pixels.size() && !translucent; at += 4)
        translucent = picture.pixels[at] != 0xff;
    return answerWith(translucent ? image : image.convertToFormat(QImage::Format_RGB32));
}

// The picture of a BMP file the prober decoded, where it lies: its rows moved
// two bytes back over the header (QImage wants them 4-byte aligned) and turned
// top row first in place, so that a phone's photo is never held twice. A
// picture whose alpha bytes are all equal is opaque (a BMP of 32 bits without
// an alpha mask reads so); a translucent one is put over white, as a JPEG
// shows it.
QImage pictureOfBmp(unsigned char* bmp)
{
    const int width = int(qFromLittleEndian<quint32>(bmp + 18));
    const int height = int(qFromLittleEndian<quint32>(bmp + 22));
    const size_t rowBytes = size_t(width) * 4;
    unsigned char* rows = bmp + kBmpHeaderSize - 2;
    std::memmove(rows, bmp + kBmpHeaderSize, rowBytes * size_t(height));
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(rows + rowBytes * size_t(y), rows + rowBytes * size_t(y + 1),
                         rows + rowBytes * size_t(height - 1 - y));
    bool translucent = false;
    for (size_t at = 7; at < rowBytes * size_t(height) && !translucent; at += 4)
        translucent = rows[at] != rows[3];
    const QImage picture(rows, width, height, int(rowBytes), translucent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (!translucent)
        return picture;
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    painter.end();
    return flat;
}

// Qt's JPEG writer's default quality, which the export's JPEG files have.
constexpr int kJpegQuality = 75;

struct HeifHandleFree
{
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};

// The colours the photo's own box names (a grid's, else its first tile's),
// JFIF's or none; those its streams name are checked as they decode.
bool holdsJfifColours(const heif_image_handle* handle)
{
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok)
        return true;
    HeifNamedColours colours;
    colours.named = true;
    colours.matrix = int(nclx->matrix_coefficients);
    colours.fullRange = nclx->full_range_flag != 0;
    heif_nclx_color_profile_free(nclx);
    return colours.jfif();
}

// A coded picture's data: a phone's 12-megapixel photo has 2-5 MB.
constexpr uint64_t kMostCodedPictureBytes = 64 * 1024 * 1024;

// A photo coded as one HEVC picture, or as a phone's camera codes it, a grid
// of HEVC tiles, of JFIF's colours, 8-bit 4:2:0 and opaque: its decoder's
// planes, turned as it shows, become the JPEG's as they are, where the
// conversion through RGB spent more on colours and copies than on the
// decode. Empty for any other photo, which goes that way.
std::string convertPlanesToJpeg(ReadStream* stream, int64_t maxPixels)
{
    HeifInput heif(stream);
    heif_item_id item = 0;
    heif_image_handle* opened = nullptr;
    if (!heif.open() || heif_context_get_primary_image_ID(heif.context(), &item).code != heif_error_Ok
        || heif_context_get_image_handle(heif.context(), item, &opened).code != heif_error_Ok)
        return std::string();
    const std::unique_ptr<heif_image_handle, HeifHandleFree> handle(opened);
    if (heif_image_handle_has_alpha_channel(opened) || !holdsJfifColours(opened))
        return std::string();
    HeifCodedPicture coded;
    HeifGrid grid;
    const bool single = readHeifCodedPicture(stream, item, kMostCodedPictureBytes, &coded)
        && HevcPlanes::holds8Bit420(coded);
    if (!single && !(grid.open(stream, item) && HevcPlanes::takesGrid(grid)))
        return std::string();
    const int width = heif_image_handle_get_width(opened);
    const int height = heif_image_handle_get_height(opened);
    // Turned, a side of odd length would start its chroma samples a row or
    // column off their luma's pairs; libheif turns the picture in RGB.
    if ((width % 2 || height % 2) && !(single ? coded.transforms : grid.transforms).empty())
        return std::string();
    if (int64_t(width) * height > maxPixels || !heif.decodable(opened, item))
        return "refused";
    HevcPlanes planes;
    if (!(single ? planes.decode(coded) : planes.decodeGrid(grid, kMostCodedPictureBytes)))
        return planes.otherColours() ? std::string() : "refused";
    // A picture of another size than its file says is converted as libheif makes it.
    if (planes.picture().width != width || planes.picture().height != height)
        return std::string();
    if (ftruncate(kWorkerResultSlot, 0) != 0 || !writePlanarJpeg(planes.picture(), kJpegQuality, writeWorkerResult))
        return "refused";
    return "done " + std::to_string(width) + " " + std::to_string(height);
}

// A chat's photo in shape (800 x 600, one grey), coded once by the server:
// each waiting process decodes it to a thumbnail before it is confined
// (warmPictureJob), which binds and touches the decode's code. A phone
// photo's size cost each process about 40 ms of CPU beside the path, more
// than a chat photo's whole decode, for no faster 12-megapixel picture.
QByteArray& warmingPhoto()
{
    static QByteArray coded;
    return coded;
}

constexpr QSize kWarmingPhotoSize(800, 600);
constexpr QSize kWarmingBox(200, 200);
// Past what the C library would map and unmap for each buffer: a photo's
// rows and scaled copies stay in the heap once freed, for the next decode.
constexpr int kHeapMapBytes = 32 * 1024 * 1024;

// A memory file of bytes at slot; false when it could not be made.
bool memoryFileAt(int slot, const QByteArray& bytes)
{
    const int file = memfd_create("warming", MFD_CLOEXEC);
    const bool placed = file >= 0 && write(file, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size())
                        && (file == slot || dup2(file, slot) == slot);
    // The lowest free descriptor may be the slot itself.
    if (file >= 0 && file != slot)
        close(file);
    return placed;
}

} // namespace

void warmPictureJob()
{
    if (warmingPhoto().isEmpty())
        return;
    mallopt(M_MMAP_THRESHOLD, kHeapMapBytes);
    mallopt(M_TRIM_THRESHOLD, kHeapMapBytes);
    // The picture job's own route over its slots, which are free while the
    // process waits: its file read through QFile, the reader's checks and the
    // result mapped. Over a buffer instead, a picture's first decode in the
    // process paid about 1.5 ms more for the code and pages of that route.
    if (memoryFileAt(kWorkerFileSlot, warmingPhoto()) && memoryFileAt(kWorkerResultSlot, QByteArray()))
        decodePicture(jobInServer(pictureJob(kWarmingBox.width(), kWarmingBox.height(),
                                             kWarmingPhotoSize.width() * kWarmingPhotoSize.height())));
    close(kWorkerFileSlot);
    close(kWorkerResultSlot);
    // Qt scales a photo on its pool's threads; they end here, before the
    // confinement, which binds the calling thread only.
    QThreadPool::globalInstance()->waitForDone();
}

void preparePictureJobs()
{
    // SVG text needs the font database, which needs an application; the
    // offscreen platform needs no display.
    static int argumentCount = 1;
    static char name[] = "parlowe-media-worker";
    static char* arguments[] = {name, nullptr};
    // Threads the decoders start take no arena of their own: the address
    // space limit is for pictures, not for reservations.
    mallopt(M_ARENA_MAX, 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argumentCount, arguments); // lives as long as the worker
    // A handler of each format loads its plug-in now.
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        QBuffer nothing;
        QImageReader(&nothing, format).canRead();
    }
    // The default font's files are opened now.
    QImage sample(16, 16, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&sample);
    painter.drawText(0, 12, QStringLiteral("x"));
    painter.end();
    // The common formats decoded once, scaled as an avatar is, so that each
    // job finds their code bound and their tables made: a job's first decode
    // cost it about 20 ms more (README).
    for (const char* format : {"jpeg", "png"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        sample.save(&buffer, format);
        buffer.close();
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setScaledSize(QSize(8, 8));
        reader.read();
    }
    QImage photo(kWarmingPhotoSize, QImage::Format_RGB32);
    photo.fill(Qt::gray);
    QBuffer coded(&warmingPhoto());
    coded.open(QIODevice::WriteOnly);
    photo.save(&coded, "jpeg");
}

std::string decodePicture(const std::string& argument)
{
    int width = 0;
    int height = 0;
    long long maxPixels = 0;
    if (std::sscanf(argument.c_str(), "%d:%d:%lld", &width, &height, &maxPixels) != 3 || maxPixels <= 0)
        return "refused";
    if (readsThroughProber())
        return decodeThroughProber(QSize(width, height), maxPixels);
    QFile file;
    if (lseek(kWorkerFileSlot, 0, SEEK_SET) != 0
        || !file.open(kWorkerFileSlot, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return "refused";
    // The bytes decide the format, never a name.
    QImageReader reader(&file);
    if (!fitReader(reader, QSize(width, height), maxPixels))
        return "refused";
    const QSize size = reader.scaledSize().isValid() ? reader.scaledSize() : reader.size();
    const QImage::Format format = reader.imageFormat();
    MappedResult mapped;
    QImage image;
    if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied)
        image = mapped.map(size, format);
    if (!reader.read(&image) || image.isNull())
        return "refused";
    // The decoder made a picture of its own (or turned it): its rows are written instead.
    if (!mapped.holds(image))
        return answerWith(image);
    return doneAnswer(image, image.hasAlphaChannel());
}

std::string convertToJpeg(const std::string& argument)
{
    long long maxPixels = 0;
    if (std::sscanf(argument.c_str(), "%lld", &maxPixels) != 1 || maxPixels <= 0)
        return "refused";
    const StreamPtr stream(ReadStream::openView(kWorkerFileSlot, "0"));
    if (!stream)
        return "refused";
    const std::string planar = convertPlanesToJpeg(stream.get(), maxPixels);
    if (!planar.empty())
        return planar;
    MediaProber prober;
    if (!prober.open(stream.get()) || prober.formatName() != "HEIC" || !prober.hasPicture())
        return "refused";
    selectPrimary(prober);
    if (int64_t(prober.width()) * prober.height() > maxPixels)
        return "refused";
    // At its own size, as the prober turns it.
    const std::unique_ptr<unsigned char, decltype(&std::free)> bmp(prober.decodeFrame(0, 0, 0), &std::free);
    if (!bmp || !isWholeBmp(bmp.get(), bmpLength(bmp.get())))
        return "refused";
    const QImage picture = pictureOfBmp(bmp.get());
    QFile result;
    if (ftruncate(kWorkerResultSlot, 0) != 0
        || !result.open(kWorkerResultSlot, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return "refused";
    QImageWriter writer(&result, "JPG");
    if (!writer.write(picture) || !result.flush())
        return "refused";
    return "done " + std::to_string(picture.width()) + " " + std::to_string(picture.height());
}

} // namespace ravel
