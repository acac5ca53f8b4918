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
    const Callback callback = g_callback;
    if (!callback || path.empty())
        return DEVDATA_MEDIA_NONE;
    const int answer = callback(path.c_str());
    return answer >= DEVDATA_MEDIA_NONE && answer <= DEVDATA_MEDIA_IMAGE ? answer : DEVDATA_MEDIA_NONE;
}

} // namespace ravel
