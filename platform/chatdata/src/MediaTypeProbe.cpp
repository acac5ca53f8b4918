/*
 * Keeps one process-wide callback and turns its answer for a path into a media kind. fileTypeOf
 * then maps that kind to an attachment file type.
 */
#include "MediaTypeProbe.h"

#include "ravel_chat_data.h"

#include <atomic>

namespace ravel {

namespace {
std::atomic<MediaTypeProbe::Callback> g_callback{nullptr};
}

void MediaTypeProbe::setCallback(Callback callback)
{
    g_callback = callback;
}

int MediaTypeProbe::probe(const std::string& path)
{
    // Loaded once, so the check and the call use the same pointer even if setCallback runs
    // meanwhile.
    const Callback callback = g_callback;
    if (!callback || path.empty())
        return DEVDATA_MEDIA_NONE;
    const int answer = callback(path.c_str());
    // Answers outside DEVDATA_MEDIA_NONE to DEVDATA_MEDIA_IMAGE read as none.
    return answer >= DEVDATA_MEDIA_NONE && answer <= DEVDATA_MEDIA_IMAGE ? answer : DEVDATA_MEDIA_NONE;
}

int MediaTypeProbe::fileTypeOf(const std::string& path)
{
    switch (probe(path)) {
    case DEVDATA_MEDIA_AUDIO: return DEVDATA_FILE_AUDIO;
    case DEVDATA_MEDIA_VIDEO: return DEVDATA_FILE_VIDEO;
    case DEVDATA_MEDIA_IMAGE: return DEVDATA_FILE_IMAGE;
    default: return DEVDATA_FILE_OTHER;
    }
}

} // namespace ravel
