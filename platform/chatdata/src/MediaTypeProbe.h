#pragma once

// Asks the caller's file-type callback what a media file is, for files the
// app database does not describe.

#include <string>

namespace ravel {

class MediaTypeProbe
{
public:
    using Callback = int (*)(const char* path);

    static void setCallback(Callback callback);
    // DEVDATA_MEDIA_*; DEVDATA_MEDIA_NONE without a callback.
    static int probe(const std::string& path);
};

} // namespace ravel
