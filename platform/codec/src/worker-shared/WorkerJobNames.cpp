/*
 * Builds and recognizes job strings of the form NAME:rest; for example, pictureJob(640, 480,
 * 1000000) gives "picture:640:480:1000000".
 */
#include "WorkerJobNames.h"

namespace ravel {

namespace {

// Whether job is "NAME:..." for the name given.
template <size_t Size>
bool isNamed(const std::string& job, const char (&name)[Size])
{
    const size_t length = Size - 1;
    // Size counts the terminator; the colon check keeps "picture-jpeg:..." from matching
    // "picture".
    return job.compare(0, length, name) == 0 && job.size() > length && job[length] == ':';
}

} // namespace

std::string pictureJob(int width, int height, long long maxPixels)
{
    return std::string(kPictureJobName) + ":" + std::to_string(width) + ":" + std::to_string(height) + ":"
        + std::to_string(maxPixels);
}

bool isPictureJob(const std::string& job) { return isNamed(job, kPictureJobName) || isNamed(job, kJpegJobName); }

std::string jobInServer(const std::string& job)
{
    // Only the picture name is stripped; JPEG jobs pass whole.
    return isNamed(job, kPictureJobName) ? job.substr(sizeof(kPictureJobName)) : job;
}

} // namespace ravel
