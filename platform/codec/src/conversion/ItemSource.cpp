/*
 * Opens the input for an item-selecting open. If the file opens as HEIF, libheif decodes its
 * item-th top-level image to interleaved RGB, and FFmpeg's PNG encoder turns it into PNG bytes
 * held in memory as the stream. Any other file is kept as the stream unchanged, with the item
 * passed on as the picture stream to take. Any HEIF failure returns the default source: a null
 * stream with streamItem -1.
 */
#include "ItemSource.h"

#include "CodecObjects.h"
#include "HeifInput.h"

extern "C" {
#include <libheif/heif.h>
}

#include <algorithm>
#include <vector>

namespace ravel {

namespace {

// Lets a unique_ptr release the decoded image on every return path of openItem.
struct HeifImageFree
{
    void operator()(heif_image* image) const { heif_image_release(image); }
};

// The RGB picture as PNG bytes, encoded by FFmpeg.
StreamPtr encodePng(const uint8_t* pixels, int stride, int width, int height)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    CodecPtr encoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!encoder)
        return StreamPtr();
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = AV_PIX_FMT_RGB24;
    // A single still frame needs no real timing, but the encoder is given a valid time base to
    // open with.
    encoder->time_base = {1, 1};
    FramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_RGB24;
    frame->width = width;
    frame->height = height;
    if (avcodec_open2(encoder.get(), codec, nullptr) < 0 || av_frame_get_buffer(frame.get(), 0) < 0)
        return StreamPtr();
    // Rows are copied one by one because libheif's stride and the frame's linesize can differ.
    // Each row is width * 3 bytes of RGB24, so 100 pixels give 300 bytes. The ptrdiff_t casts keep
    // row * stride out of int arithmetic.
    for (int row = 0; row < height; ++row)
        std::copy_n(pixels + static_cast<ptrdiff_t>(row) * stride, static_cast<size_t>(width) * 3,
                    frame->data[0] + static_cast<ptrdiff_t>(row) * frame->linesize[0]);
    PacketPtr packet(av_packet_alloc());
    // Sending null flushes the encoder, so the one packet for the single frame comes out on the
    // first receive.
    if (avcodec_send_frame(encoder.get(), frame.get()) < 0 || avcodec_send_frame(encoder.get(), nullptr) < 0
        || avcodec_receive_packet(encoder.get(), packet.get()) < 0)
        return StreamPtr();
    return StreamPtr(ReadStream::openMemory(packet->data, packet->size, true));
}

} // namespace

ItemSource openItem(ReadStream* file, int item)
{
    ItemSource source;
    HeifInput heif(file);
    // Not HEIF: the item then selects a picture stream of the file itself.
    if (!heif.open()) {
        source.stream = holdStream(file);
        source.streamItem = item;
        return source;
    }
    const int count = heif_context_get_number_of_top_level_images(heif.context());
    if (item < 0 || item >= count)
        return source;
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    heif_context_get_list_of_top_level_image_IDs(heif.context(), ids.data(), count);
    heif_image_handle* handle = nullptr;
    if (heif_context_get_image_handle(heif.context(), ids[static_cast<size_t>(item)], &handle).code != heif_error_Ok)
        return source;
    heif_image* decoded = nullptr;
    const bool ok = heif.decodable(handle, ids[static_cast<size_t>(item)])
        && heif_decode_image(handle, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code
            == heif_error_Ok;
    // The handle is released before ok is checked, so it is freed on both paths; the decoded image
    // has its own owner.
    heif_image_handle_release(handle);
    std::unique_ptr<heif_image, HeifImageFree> image(decoded);
    if (!ok)
        return source;
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    // Without an interleaved plane the stream stays null.
    if (plane)
        source.stream = encodePng(plane, stride, heif_image_get_width(image.get(), heif_channel_interleaved),
                                  heif_image_get_height(image.get(), heif_channel_interleaved));
    return source;
}

} // namespace ravel
