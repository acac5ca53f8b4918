#pragma once

// The names the program and its media worker share: how the helper is
// started, and which jobs go to the server of pictures.

#include <string>

namespace ravel {

// How the helper is started to serve picture jobs, and other jobs.
constexpr const char* kServePictures = "serve-pictures";
constexpr const char* kServeFiles = "serve";

constexpr char kPictureJobName[] = "picture";
// A picture written out as a JPEG file (the export's HEIC photos).
constexpr char kJpegJobName[] = "picture-jpeg";

// The job of a picture decoded within width x height, refused past maxPixels.
std::string pictureJob(int width, int height, long long maxPixels);

// A picture server's job: a picture decoded, or one written as JPEG.
bool isPictureJob(const std::string& job);
// The job as its server takes it: a picture server's job without its name
// ("picture:try-spin" is "try-spin" there), any other as it is.
std::string jobInServer(const std::string& job);

} // namespace ravel
