#pragma once

// HEIC files written through libheif's own encoder: with more than one
// picture (the heif-enc tool always makes its first picture the main one),
// and photos of given colours and orientation.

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

// A HEIC photo of picture's pixels, shown turned by orientation (EXIF's
// values, kept as a turn and a mirror), its YCbCr by nclx's matrix and range
// (libheif's own choice when null).
inline bool writeHeicPhoto(const QString& path, const QImage& picture, heif_orientation orientation,
                           heif_color_profile_nclx* nclx)
{
    const QImage rows = picture.convertToFormat(QImage::Format_RGB888);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = orientation;
    options->output_nclx_profile = nclx;
    // The colours named in the file, as a phone names them.
    options->macOS_compatibility_workaround_no_nclx_profile = nclx == nullptr;
    bool ok = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok
        && heif_encoder_set_lossy_quality(encoder, 90).code == heif_error_Ok
        && heif_image_create(rows.width(), rows.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code
            == heif_error_Ok
        && heif_image_add_plane(image, heif_channel_interleaved, rows.width(), rows.height(), 8).code == heif_error_Ok;
    if (ok) {
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < rows.height(); ++y)
            std::memcpy(plane + static_cast<size_t>(stride) * y, rows.constScanLine(y), size_t(rows.width()) * 3);
        ok = heif_context_encode_image(context, image, encoder, options, nullptr).code == heif_error_Ok
            && heif_context_write_to_file(context, path.toUtf8().constData()).code == heif_error_Ok;
    }
    heif_encoding_options_free(options);
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return ok;
}
