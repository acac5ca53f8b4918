#include "PlanarJpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace ravel {

namespace {

// libjpeg ends at an error by a jump back into the writer, never by exit().
struct ErrorJump
{
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

void jumpBack(j_common_ptr common)
{
    std::longjmp(reinterpret_cast<ErrorJump*>(common->err)->back, 1);
}

// The encoder's output a block at a time.
struct Destination
{
    static constexpr size_t kBlock = 64 * 1024;

    jpeg_destination_mgr manager;
    const JpegOutput* output = nullptr;
    std::vector<JOCTET> block = std::vector<JOCTET>(kBlock);
    bool failed = false;

    static void start(j_compress_ptr compress)
    {
        auto* destination = reinterpret_cast<Destination*>(compress->dest);
        destination->manager.next_output_byte = destination->block.data();
        destination->manager.free_in_buffer = kBlock;
    }
    static boolean empty(j_compress_ptr compress)
    {
        auto* destination = reinterpret_cast<Destination*>(compress->dest);
        destination->failed = !(*destination->output)(destination->block.data(), kBlock) || destination->failed;
        start(compress);
        return TRUE;
    }
    static void end(j_compress_ptr compress)
    {
        auto* destination = reinterpret_cast<Destination*>(compress->dest);
        const size_t used = kBlock - destination->manager.free_in_buffer;
        destination->failed = !(*destination->output)(destination->block.data(), used) || destination->failed;
    }
};

// libjpeg reads each row to its blocks' edge: the samples past the width
// repeat the last one, as its own edge padding does.
void padRows(uint8_t* plane, int stride, int width, int height)
{
    const int padded = (width + DCTSIZE - 1) / DCTSIZE * DCTSIZE;
    for (int y = 0; y < height && padded > width; ++y) {
        uint8_t* row = plane + ptrdiff_t(y) * stride;
        std::memset(row + width, row[width - 1], size_t(padded - width));
    }
}

// The rows of the whole picture, by libjpeg's passes of 16 luma rows;
// rows past the bottom repeat the last one.
bool writeRows(jpeg_compress_struct& compress, const PlanarPicture& picture, int quality)
{
    compress.image_width = JDIMENSION(picture.width);
    compress.image_height = JDIMENSION(picture.height);
    compress.input_components = 3;
    compress.in_color_space = JCS_YCbCr;
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, quality, TRUE);
    compress.raw_data_in = TRUE;
    compress.comp_info[0].h_samp_factor = compress.comp_info[0].v_samp_factor = 2;
    for (int c = 1; c < 3; ++c)
        compress.comp_info[c].h_samp_factor = compress.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&compress, TRUE);
    const int chromaHeight = (picture.height + 1) / 2;
    constexpr int kLumaRows = 2 * DCTSIZE;
    JSAMPROW luma[kLumaRows];
    JSAMPROW blue[DCTSIZE];
    JSAMPROW red[DCTSIZE];
    JSAMPARRAY planes[3] = {luma, blue, red};
    while (compress.next_scanline < compress.image_height) {
        const int top = int(compress.next_scanline);
        for (int row = 0; row < kLumaRows; ++row)
            luma[row] = picture.planes[0] + ptrdiff_t(std::min(top + row, picture.height - 1)) * picture.strides[0];
        for (int row = 0; row < DCTSIZE; ++row) {
            const ptrdiff_t y = std::min(top / 2 + row, chromaHeight - 1);
            blue[row] = picture.planes[1] + y * picture.strides[1];
            red[row] = picture.planes[2] + y * picture.strides[2];
        }
        if (jpeg_write_raw_data(&compress, planes, kLumaRows) != kLumaRows)
            return false;
    }
    jpeg_finish_compress(&compress);
    return true;
}

} // namespace

bool writePlanarJpeg(PlanarPicture picture, int quality, const JpegOutput& output)
{
    if (picture.width <= 0 || picture.height <= 0)
        return false;
    const int chromaWidth = (picture.width + 1) / 2;
    padRows(picture.planes[0], picture.strides[0], picture.width, picture.height);
    for (int c = 1; c < 3; ++c)
        padRows(picture.planes[c], picture.strides[c], chromaWidth, (picture.height + 1) / 2);
    jpeg_compress_struct compress;
    ErrorJump error;
    compress.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpBack;
    Destination destination;
    destination.output = &output;
    destination.manager.init_destination = Destination::start;
    destination.manager.empty_output_buffer = Destination::empty;
    destination.manager.term_destination = Destination::end;
    jpeg_create_compress(&compress);
    compress.dest = &destination.manager;
    volatile bool written = false;
    if (setjmp(error.back) == 0)
        written = writeRows(compress, picture, quality);
    jpeg_destroy_compress(&compress);
    return written && !destination.failed;
}

} // namespace ravel
