#pragma once

// HEIC files written through libheif's own encoder: with more than one
// picture (the heif-enc tool always makes its first picture the main one),
// and photos of given colours and orientation; and libheif's own picture of
// such a file.

#include <libheif/heif.h>

#include <QImage>
#include <QString>

#include <cstring>

inline bool addHeifPicture(heif_context* context, heif_encoder* encoder, int width, int height, uint8_t shade,
                    heif_image_handle** handle)
{
    heif_image* image = nullptr;
    bool ok = heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code
            == heif_error_Ok
        && heif_image_add_plane(image, heif_channel_interleaved, width, height, 8).code == heif_error_Ok;
    if (ok) {
        int stride = 0;
        uint8_t* pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        memset(pixels, shade, static_cast<size_t>(stride) * height);
        ok = heif_context_encode_image(context, image, encoder, nullptr, handle).code == heif_error_Ok;
    }
    if (image)
        heif_image_release(image);
    return ok;
}

// Two pictures, 64 x 64 dark and 64 x 32 of mainShade, the second one the main picture.
inline bool writeTwoPictureHeic(const QString& path, uint8_t mainShade)
{
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image_handle* first = nullptr;
    heif_image_handle* second = nullptr;
    bool ok = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok
        && addHeifPicture(context, encoder, 64, 64, 0x20, &first) && addHeifPicture(context, encoder, 64, 32, mainShade, &second)
        && heif_context_set_primary_image(context, second).code == heif_error_Ok
        && heif_context_write_to_file(context, path.toUtf8().constData()).code == heif_error_Ok;
    for (heif_image_handle* handle : {first, second}) {
        if (handle)
            heif_image_handle_release(handle);
    }
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return ok;
}

// A picture's 4:2:0 (or 4:4:4) YCbCr planes by a matrix's red and blue
// weights (BT.601 0.299 and 0.114, BT.709 0.2126 and 0.0722), over the full
// range or the limited one; null when they cannot be made.
inline heif_image* ycbcrPlanes(const QImage& picture, double kr, double kb, bool fullRange, bool chroma444 = false)
{
    const int width = picture.width();
    const int height = picture.height();
    const int sub = chroma444 ? 1 : 2;
    heif_image* image = nullptr;
    if (heif_image_create(width, height, heif_colorspace_YCbCr, chroma444 ? heif_chroma_444 : heif_chroma_420, &image)
            .code
        != heif_error_Ok)
        return nullptr;
    const heif_channel channels[] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    uint8_t* planes[3] = {};
    int strides[3] = {};
    for (int c = 0; c < 3; ++c) {
        const int w = c == 0 ? width : (width + sub - 1) / sub;
        const int h = c == 0 ? height : (height + sub - 1) / sub;
        if (heif_image_add_plane(image, channels[c], w, h, 8).code != heif_error_Ok) {
            heif_image_release(image);
            return nullptr;
        }
        planes[c] = heif_image_get_plane(image, channels[c], &strides[c]);
    }
    const double luma = fullRange ? 255 : 219;
    const double chroma = fullRange ? 255 : 224;
    const double floor = fullRange ? 0 : 16;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = picture.pixel(x, y);
            const double r = qRed(pixel) / 255.0;
            const double g = qGreen(pixel) / 255.0;
            const double b = qBlue(pixel) / 255.0;
            const double ey = kr * r + (1 - kr - kb) * g + kb * b;
            planes[0][y * strides[0] + x] = uint8_t(qRound(floor + luma * ey));
            if (x % sub == 0 && y % sub == 0) {
                planes[1][y / sub * strides[1] + x / sub] = uint8_t(qRound(128 + chroma * (b - ey) / (2 * (1 - kb))));
                planes[2][y / sub * strides[2] + x / sub] = uint8_t(qRound(128 + chroma * (r - ey) / (2 * (1 - kr))));
            }
        }
    }
    return image;
}

// A HEIC photo of picture's pixels, shown turned by orientation (EXIF's
// values, kept as a turn and a mirror), coded in YCbCr by BT.709's matrix or
// BT.601's, over the full range or the limited one, and naming them in its
// stream and, unless namedInStreamOnly, in a colour box; 4:2:0, or 4:4:4
// where asked.
inline bool writeHeicPhoto(const QString& path, const QImage& picture, heif_orientation orientation, bool bt709,
                           bool fullRange, bool chroma444 = false, bool namedInStreamOnly = false)
{
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = bt709 ? ycbcrPlanes(picture, 0.2126, 0.0722, fullRange, chroma444)
                              : ycbcrPlanes(picture, 0.299, 0.114, fullRange, chroma444);
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    nclx->color_primaries = heif_color_primaries_ITU_R_BT_709_5;
    nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
    nclx->matrix_coefficients = bt709 ? heif_matrix_coefficients_ITU_R_BT_709_5 : heif_matrix_coefficients_ITU_R_BT_601_6;
    nclx->full_range_flag = fullRange;
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = orientation;
    options->output_nclx_profile = nclx;
    // The colours named in the file, as a phone names them.
    options->macOS_compatibility_workaround_no_nclx_profile = namedInStreamOnly;
    const bool ok = image && heif_image_set_nclx_color_profile(image, nclx).code == heif_error_Ok
        && heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok
        && heif_encoder_set_lossy_quality(encoder, 90).code == heif_error_Ok
        && (!chroma444 || heif_encoder_set_parameter_string(encoder, "chroma", "444").code == heif_error_Ok)
        && heif_context_encode_image(context, image, encoder, options, nullptr).code == heif_error_Ok
        && heif_context_write_to_file(context, path.toUtf8().constData()).code == heif_error_Ok;
    heif_encoding_options_free(options);
    heif_nclx_color_profile_free(nclx);
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return ok;
}

// The picture as libheif decodes it whole, its transforms applied.
inline QImage wholeHeif(const QByteArray& path)
{
    QImage picture;
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    if (heif_context_read_from_file(context, path.constData(), nullptr).code == heif_error_Ok
        && heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok
        && heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code
            == heif_error_Ok) {
        int stride = 0;
        const uint8_t* pixels = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        picture = QImage(pixels, heif_image_get_width(image, heif_channel_interleaved),
                         heif_image_get_height(image, heif_channel_interleaved), stride, QImage::Format_RGBA8888)
                      .copy();
    }
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(context);
    return picture;
}
