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

// A plane's rows as libjpeg reads them: to their blocks' edge, the samples
// past the width repeating the last one as its own edge padding does, and
// rows past the bottom repeating the last row. Rows of a width of whole
// blocks are read where they lie; others are copied out padded.
class PaddedRows
{
public:
    PaddedRows(const uint8_t* plane, int stride, int width, int height, int rows)
        : m_plane(plane)
        , m_stride(stride)
        , m_width(width)
        , m_height(height)
        , m_padded((width + DCTSIZE - 1) / DCTSIZE * DCTSIZE)
        , m_rows(size_t(rows))
    {
        if (m_padded != width)
            m_copies.resize(size_t(m_padded) * m_rows.size());
    }

    // The rows from top on.
    JSAMPARRAY from(int top)
    {
        for (size_t row = 0; row < m_rows.size(); ++row) {
            const uint8_t* source = m_plane + ptrdiff_t(std::min(top + int(row), m_height - 1)) * m_stride;
            if (m_copies.empty()) {
                m_rows[row] = const_cast<JSAMPROW>(source);
                continue;
            }
            JSAMPROW copy = m_copies.data() + row * size_t(m_padded);
            std::memcpy(copy, source, size_t(m_width));
            std::memset(copy + m_width, source[m_width - 1], size_t(m_padded - m_width));
            m_rows[row] = copy;
        }
        return m_rows.data();
    }

private:
    const uint8_t* m_plane;
    int m_stride;
    int m_width;
    int m_height;
    int m_padded;
    std::vector<JSAMPROW> m_rows;
    std::vector<JSAMPLE> m_copies;
};

constexpr int kLumaRows = 2 * DCTSIZE;

// The picture's rows, each plane's.
struct PictureRows
{
    explicit PictureRows(const PlanarPicture& picture)
        : luma(picture.planes[0], picture.strides[0], picture.width, picture.height, kLumaRows)
        , blue(picture.planes[1], picture.strides[1], (picture.width + 1) / 2, (picture.height + 1) / 2, DCTSIZE)
        , red(picture.planes[2], picture.strides[2], (picture.width + 1) / 2, (picture.height + 1) / 2, DCTSIZE)
    {
    }

    PaddedRows luma;
    PaddedRows blue;
    PaddedRows red;
};

// The rows of the whole picture, by libjpeg's passes of 16 luma rows. Holds
// nothing to destroy: libjpeg's errors jump out of it.
bool writeRows(jpeg_compress_struct& compress, const PlanarPicture& picture, PictureRows& rows, int quality)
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
    while (compress.next_scanline < compress.image_height) {
        const int top = int(compress.next_scanline);
        JSAMPARRAY planes[3] = {rows.luma.from(top), rows.blue.from(top / 2), rows.red.from(top / 2)};
        if (jpeg_write_raw_data(&compress, planes, kLumaRows) != kLumaRows)
            return false;
    }
    jpeg_finish_compress(&compress);
    return true;
}

} // namespace

bool writePlanarJpeg(const PlanarPicture& picture, int quality, const JpegOutput& output)
{
    if (picture.width <= 0 || picture.height <= 0)
        return false;
    jpeg_compress_struct compress;
    ErrorJump error;
    compress.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpBack;
    Destination destination;
    PictureRows rows(picture);
    destination.output = &output;
    destination.manager.init_destination = Destination::start;
    destination.manager.empty_output_buffer = Destination::empty;
    destination.manager.term_destination = Destination::end;
    jpeg_create_compress(&compress);
    compress.dest = &destination.manager;
    volatile bool written = false;
    if (setjmp(error.back) == 0)
        written = writeRows(compress, picture, rows, quality);
    jpeg_destroy_compress(&compress);
    return written && !destination.failed;
}

} // namespace ravel
