#include "WorkerJobNames.h"

namespace ravel {

bool isPictureJob(const std::string& job)
{
    const size_t length = sizeof(kPictureJobName) - 1;
    return job.compare(0, length, kPictureJobName) == 0 && job.size() > length && job[length] == ':';
}

std::string jobInServer(const std::string& job)
{
    return isPictureJob(job) ? job.substr(sizeof(kPictureJobName)) : job;
}

} // namespace ravel
