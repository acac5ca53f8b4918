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
    // The attachment file type the answer stands for: DEVDATA_FILE_AUDIO,
    // _VIDEO or _IMAGE, else DEVDATA_FILE_OTHER.
    static int fileTypeOf(const std::string& path);
};

} // namespace ravel
