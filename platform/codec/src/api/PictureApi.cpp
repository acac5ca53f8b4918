// Pictures decoded in a media worker (PictureJob): the program checks what the
// worker answers before it trusts a byte of it.

#include "AnswerNumbers.h"
#include "MediaWorker.h"
#include "PhotoKind.h"
#include "Picture.h"
#include "WorkerJobNames.h"
#include "ravel_codec.h"

#include <algorithm>
#include <string>
#include <vector>

#include <unistd.h>

struct devcodec_image
{
    int width = 0;
    int height = 0;
    int stride = 0;
    int format = DEVCODEC_IMAGE_RGB32;
    std::vector<uint8_t> bits;
};

namespace {

constexpr int kBytesPerPixel = 4;

// The pixels a picture's answer may have: the box asked, or max_pixels for a
// picture at its own size (or one side given).
int64_t pixelsAsked(int width, int height, int64_t maxPixels)
{
    const int64_t bound = std::min(maxPixels, INT64_MAX / kBytesPerPixel);
    return width > 0 && height > 0 ? std::min(int64_t(width) * height, bound) : bound;
}

// The worker's answer "done WIDTH HEIGHT STRIDE FORMAT", held in its full
// width to the pixels asked.
bool fits(const std::string& answer, int64_t pixels, devcodec_image* image)
{
    int64_t numbers[4];
    if (!ravel::readAnswerNumbers(answer, 4, numbers))
        return false;
    const int64_t width = numbers[0];
    const int64_t height = numbers[1];
    const int64_t stride = numbers[2];
    const int64_t format = numbers[3];
    if (width <= 0 || height <= 0 || width > INT32_MAX / kBytesPerPixel || height > INT32_MAX
        || height > pixels / width || stride != width * kBytesPerPixel
        || (format != DEVCODEC_IMAGE_RGB32 && format != DEVCODEC_IMAGE_ARGB32_PREMULTIPLIED))
        return false;
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->stride = static_cast<int>(stride);
    image->format = static_cast<int>(format);
    return true;
}

// The rows the answer said, read from the worker's result only when it holds
// exactly them: a larger result is refused before a byte of it is copied.
bool readRows(int result, devcodec_image* image)
{
    const int64_t rows = int64_t(image->stride) * image->height;
    return ravel::MediaWorker::resultSize(result, rows) == rows
           && ravel::MediaWorker::readResult(result, rows, &image->bits);
}

} // namespace

extern "C" {

devcodec_image_t* devcodec_image_decode(int descriptor, int width, int height, int64_t max_pixels)
{
    if (descriptor < 0 || width < 0 || height < 0 || max_pixels <= 0)
        return nullptr;
    auto* image = new devcodec_image;
    std::string answer;
    const std::string job = ravel::pictureJob(width, height, max_pixels);
    // The worker writes, and this process takes, no more than the pixels asked.
    const int64_t pixels = pixelsAsked(width, height, max_pixels);
    const ravel::WorkerLimits limits = ravel::limitsOf(ravel::LimitSet::PictureReader, pixels * kBytesPerPixel);
    int result = -1;
    const bool read = ravel::MediaWorker::runToFile(job, descriptor, limits, &answer, &result)
                          == ravel::MediaWorker::Outcome::Done
                      && fits(answer, pixels, image) && readRows(result, image);
    if (result >= 0)
        close(result);
    if (!read) {
        delete image;
        return nullptr;
    }
    return image;
}

int devcodec_image_jpeg(int descriptor, int64_t max_pixels)
{
    if (descriptor < 0 || max_pixels <= 0 || max_pixels > ravel::kMaxPicturePixels)
        return -1;
    const std::string job = std::string(ravel::kJpegJobName) + ":" + std::to_string(max_pixels);
    // A JPEG never takes the 4 bytes a pixel of the decoded picture, nor more than its set's memory.
    const ravel::WorkerLimits limits = ravel::limitsOf(ravel::LimitSet::WholePicture, max_pixels * kBytesPerPixel);
    std::string answer;
    int jpeg = -1;
    int64_t sides[2];
    unsigned char head[3] = {};
    if (ravel::MediaWorker::runToFile(job, descriptor, limits, &answer, &jpeg) != ravel::MediaWorker::Outcome::Done
        || !ravel::readAnswerNumbers(answer, 2, sides) || sides[0] <= 0 || sides[1] <= 0
        || sides[1] > max_pixels / sides[0]
        // No larger than a JPEG of those sides can be: a padded one never reaches an export.
        || ravel::MediaWorker::resultSize(jpeg, ravel::mostJpegBytes(sides[0], sides[1])) < 0
        || pread(jpeg, head, sizeof(head), 0) != ssize_t(sizeof(head))
        || head[0] != 0xFF || head[1] != 0xD8 || head[2] != 0xFF || lseek(jpeg, 0, SEEK_SET) != 0) {
        if (jpeg >= 0)
            close(jpeg);
        return -1;
    }
    return jpeg;
}

int devcodec_image_width(const devcodec_image_t* image) { return image ? image->width : 0; }

int devcodec_image_height(const devcodec_image_t* image) { return image ? image->height : 0; }

int devcodec_image_stride(const devcodec_image_t* image) { return image ? image->stride : 0; }

int devcodec_image_format(const devcodec_image_t* image) { return image ? image->format : DEVCODEC_IMAGE_RGB32; }

const unsigned char* devcodec_image_bits(const devcodec_image_t* image)
{
    return image ? image->bits.data() : nullptr;
}

void devcodec_image_release(devcodec_image_t* image) { delete image; }

const char* devcodec_image_photo_kind(const unsigned char* head, int64_t length)
{
    return length > 0 ? ravel::photoKind(head, static_cast<size_t>(length)) : nullptr;
}

} // extern "C"
