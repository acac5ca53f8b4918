#pragma once

// HEIC files with more than one picture, written through libheif's own
// encoder: the heif-enc tool always makes its first picture the main one.

#include <libheif/heif.h>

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
