#include "HeifTiles.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace ravel {

namespace {

// Where a pixel of the grid's output lands after the transforms: each
// coordinate is +-x +-y + a constant.
struct Placement
{
    int xx = 1, xy = 0, x0 = 0;
    int yx = 0, yy = 1, y0 = 0;
    int width = 0;
    int height = 0;

    void rotateCounterClockwise(int degrees)
    {
        for (int turn = 0; turn < (degrees / 90) % 4; ++turn) {
            // (x, y) -> (y, width - 1 - x)
            const Placement was = *this;
            xx = was.yx, xy = was.yy, x0 = was.y0;
            yx = -was.xx, yy = -was.xy, y0 = was.width - 1 - was.x0;
            width = was.height;
            height = was.width;
        }
    }
    void mirrorLeftRight()
    {
        xx = -xx, xy = -xy, x0 = width - 1 - x0;
    }
    void mirrorTopBottom()
    {
        yx = -yx, yy = -yy, y0 = height - 1 - y0;
    }
};

Placement gridPlacement(const HeifGrid& grid)
{
    Placement placement;
    placement.width = grid.width;
    placement.height = grid.height;
    for (const HeifGrid::Transform& transform : grid.transforms) {
        if (!transform.mirror)
            placement.rotateCounterClockwise(transform.value);
        else if (transform.value == 0) // as libheif flips for axis 0
            placement.mirrorTopBottom();
        else
            placement.mirrorLeftRight();
    }
    return placement;
}

struct ContextFree
{
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleFree
{
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageFree
{
    void operator()(heif_image* image) const { heif_image_release(image); }
};

// Tiles decode side by side as libheif decodes a grid's, on a few threads.
constexpr unsigned kMaxTileThreads = 4;

// Decodes a tile's HEIF file as RGBA; null when it does not decode.
std::unique_ptr<heif_image, ImageFree> decodeTile(const std::vector<unsigned char>& file)
{
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    heif_context_set_maximum_image_size_limit(context.get(), kMaxPictureSide);
    heif_image_handle* opened = nullptr;
    if (heif_context_read_from_memory_without_copy(context.get(), file.data(), file.size(), nullptr).code
            != heif_error_Ok
        || heif_context_get_primary_image_handle(context.get(), &opened).code != heif_error_Ok)
        return nullptr;
    std::unique_ptr<heif_image_handle, HandleFree> handle(opened);
    heif_image* decoded = nullptr;
    if (heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code
        != heif_error_Ok)
        return nullptr;
    return std::unique_ptr<heif_image, ImageFree>(decoded);
}

// Calls put(x, y, rgba) for each pixel of a tile, at where it shows.
template <typename Put>
void placeTile(const Placement& placement, const uint8_t* pixels, int stride, int left, int top, int width,
               int height, const Put& put)
{
    for (int y = 0; y < height; ++y) {
        const uint8_t* source = pixels + static_cast<ptrdiff_t>(stride) * y;
        for (int x = 0; x < width; ++x, source += 4) {
            const int gx = left + x;
            const int gy = top + y;
            put(placement.xx * gx + placement.xy * gy + placement.x0, placement.yx * gx + placement.yy * gy + placement.y0,
                source);
        }
    }
}

using TakeTile = std::function<void(const uint8_t* pixels, int stride, int left, int top, int width, int height)>;

// Decodes each tile as RGBA and hands its visible pixels, with where they lie
// in the grid's output, to take, one tile at a time unless the takes touch
// nothing in common; false when a tile does not decode, or not to its place.
// At most one tile a thread is held.
bool eachTile(const HeifGrid& grid, const TakeTile& take, bool takesApart = false)
{
    std::mutex mutex;
    int next = 0;
    bool failed = false;
    const int count = grid.rows * grid.columns;
    const auto work = [&]() {
        std::vector<unsigned char> file;
        while (true) {
            int index = 0;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (failed || next >= count)
                    return;
                index = next++;
                failed = !grid.tileFile(index, &file);
                if (failed)
                    return;
            }
            const int left = grid.tileLeft(index);
            const int top = grid.tileTop(index);
            if (left >= grid.width || top >= grid.height)
                continue;
            const auto image = decodeTile(file);
            int stride = 0;
            const uint8_t* pixels
                = image ? heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride) : nullptr;
            const int width = std::min(grid.tileWidth, grid.width - left);
            const int height = std::min(grid.tileHeight, grid.height - top);
            std::unique_lock<std::mutex> lock(mutex);
            if (!pixels
                || !grid.tileFits(index, heif_image_get_width(image.get(), heif_channel_interleaved),
                                  heif_image_get_height(image.get(), heif_channel_interleaved))) {
                failed = true;
                return;
            }
            if (takesApart)
                lock.unlock();
            take(pixels, stride, left, top, width, height);
        }
    };
    const unsigned threads = std::max(1u, std::min({kMaxTileThreads, std::thread::hardware_concurrency(),
                                                    static_cast<unsigned>(count)}));
    std::vector<std::thread> workers;
    for (unsigned i = 1; i < threads; ++i)
        workers.emplace_back(work);
    work();
    for (std::thread& worker : workers)
        worker.join();
    return !failed;
}

} // namespace

void gridShownSize(const HeifGrid& grid, int* width, int* height)
{
    const Placement placement = gridPlacement(grid);
    *width = placement.width;
    *height = placement.height;
}

Picture decodeGridScaled(const HeifGrid& grid, int width, int height)
{
    const Placement placement = gridPlacement(grid);
    if (width <= 0 || height <= 0 || width > placement.width || height > placement.height)
        return {};
    // Each shown pixel goes to the output pixel it lies in; each output pixel
    // is the mean of its own.
    std::vector<int> column(static_cast<size_t>(placement.width));
    std::vector<int> line(static_cast<size_t>(placement.height));
    for (int x = 0; x < placement.width; ++x)
        column[size_t(x)] = static_cast<int>(int64_t(x) * width / placement.width);
    for (int y = 0; y < placement.height; ++y)
        line[size_t(y)] = static_cast<int>(int64_t(y) * height / placement.height);
    std::vector<uint64_t> sums(static_cast<size_t>(width) * height * 4);
    std::vector<uint32_t> counts(static_cast<size_t>(width) * height);
    const bool decoded = eachTile(grid, [&](const uint8_t* pixels, int stride, int left, int top, int w, int h) {
        placeTile(placement, pixels, stride, left, top, w, h, [&](int x, int y, const uint8_t* source) {
            const size_t at = size_t(line[size_t(y)]) * width + size_t(column[size_t(x)]);
            uint64_t* sum = &sums[at * 4];
            // RGBA in, BGRA out.
            sum[0] += source[2];
            sum[1] += source[1];
            sum[2] += source[0];
            sum[3] += source[3];
            ++counts[at];
        });
    });
    if (!decoded)
        return {};
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(sums.size());
    for (size_t i = 0; i < counts.size(); ++i) {
        const uint32_t count = std::max<uint32_t>(counts[i], 1);
        for (size_t channel = 0; channel < 4; ++channel)
            picture.pixels[i * 4 + channel] = static_cast<uint8_t>((sums[i * 4 + channel] + count / 2) / count);
    }
    return picture;
}

unsigned char* decodeGridBmp(const HeifGrid& grid, int rotation, bool mirror)
{
    Placement placement = gridPlacement(grid);
    placement.rotateCounterClockwise((360 - ((rotation % 360) + 360) % 360) % 360);
    if (mirror)
        placement.mirrorLeftRight();
    unsigned char* bmp = allocateBmp(placement.width, placement.height);
    if (!bmp)
        return nullptr;
    // Rows are stored bottom-up.
    unsigned char* firstRow = bmpRow(bmp, 0);
    const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(placement.width) * 4;
    // Along a tile's row the shown pixel moves by a fixed step; tiles write
    // apart from each other.
    const ptrdiff_t step = ptrdiff_t(placement.xx) * 4 - rowBytes * placement.yx;
    const bool decoded = eachTile(
        grid,
        [&](const uint8_t* pixels, int stride, int left, int top, int w, int h) {
            for (int y = 0; y < h; ++y) {
                const int gy = top + y;
                const int x = placement.xx * left + placement.xy * gy + placement.x0;
                const int row = placement.yx * left + placement.yy * gy + placement.y0;
                uint8_t* target = firstRow - rowBytes * row + ptrdiff_t(x) * 4;
                const uint8_t* source = pixels + static_cast<ptrdiff_t>(stride) * y;
                for (int i = 0; i < w; ++i, source += 4, target += step) {
                    // RGBA in, BGRA out.
                    target[0] = source[2];
                    target[1] = source[1];
                    target[2] = source[0];
                    target[3] = source[3];
                }
            }
        },
        true);
    if (!decoded) {
        std::free(bmp);
        return nullptr;
    }
    return bmp;
}

} // namespace ravel
