/*
 * Adapts a ReadStream to libheif's reader callbacks so that libheif reads the file lazily for as
 * long as the context lives. Each callback gets the HeifInput back from libheif's user pointer and
 * reads or moves its shared position field, so every read goes through readAt at that offset. open
 * checks the file head and the file's metadata before it allocates a context, then hands libheif
 * the reader with this object as its data. decodable bounds a handle's pixel count before any
 * decode.
 */
#include "HeifInput.h"

#include "FormatInput.h"
#include "HeifTree.h"
#include "Picture.h"

#include <libheif/heif.h>

namespace ravel {

namespace {

int64_t heifPosition(void* data)
{
    return static_cast<HeifInput*>(data)->position;
}

int heifRead(void* buffer, size_t size, void* data)
{
    auto* state = static_cast<HeifInput*>(data);
    const int64_t got = state->stream->readAt(state->position, buffer, static_cast<int64_t>(size));
    // A short read fails the whole call and leaves the position where it was, so libheif never
    // gets partial data.
    if (got != static_cast<int64_t>(size))
        return 1;
    state->position += got;
    return 0;
}

int heifSeek(int64_t position, void* data)
{
    auto* state = static_cast<HeifInput*>(data);
    // Seeking to exactly size() is allowed as end of file; a negative position or one past the end
    // is refused.
    if (position < 0 || position > state->stream->size())
        return 1;
    state->position = position;
    return 0;
}

heif_reader_grow_status heifWaitForSize(int64_t size, void* data)
{
    // The stream's size is known up front, so the wait answers at once rather than blocking.
    return size <= static_cast<HeifInput*>(data)->stream->size() ? heif_reader_grow_status_size_reached
                                                                        : heif_reader_grow_status_size_beyond_eof;
}

const heif_reader kHeifReader = {1, heifPosition, heifRead, heifSeek, heifWaitForSize};

} // namespace

HeifInput::HeifInput(ReadStream* stream)
    : stream(holdStream(stream))
{
}

HeifInput::~HeifInput()
{
    if (m_context)
        heif_context_free(m_context);
}

bool HeifInput::open()
{
    unsigned char head[64] = {};
    const int64_t length = readHead(stream.get(), head, sizeof(head));
    // A second open returns false because m_context is already set. A head shorter than 12 bytes
    // is refused before libheif looks at it.
    if (m_context || length < 12 || heif_check_filetype(head, static_cast<int>(length)) != heif_filetype_yes_supported
        || !heifMetaAcceptable(stream.get()))
        return false;
    m_context = heif_context_alloc();
    heif_context_set_maximum_image_size_limit(m_context, kMaxPictureSide);
    // libheif reads from the start through heifRead, so the position must begin at 0.
    position = 0;
    const heif_error error = heif_context_read_from_reader(m_context, &kHeifReader, this, nullptr);
    // A file that reads but holds no top-level image counts as unreadable.
    return error.code == heif_error_Ok && heif_context_get_number_of_top_level_images(m_context) > 0;
}

bool HeifInput::decodable(heif_image_handle* handle, uint32_t item)
{
    // The product is taken in 64 bits: for example, 50000 x 50000 gives 2.5e9, which would
    // overflow int. A zero or negative side gives pixels <= 0, which is refused.
    const int64_t pixels = int64_t(heif_image_handle_get_width(handle)) * heif_image_handle_get_height(handle);
    return pixels > 0 && pixels <= kMaxPicturePixels && heifDerivationDecodable(stream.get(), item);
}

} // namespace ravel
