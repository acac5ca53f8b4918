#include "ravel_codec_tries.h"

#include "MediaWorker.h"
#include "ServerTries.h"
#include "WorkerJobNames.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The figure after name in a try's answer, as "denied 268435456"; -1 for none.
int64_t figure(const std::string& answer, const std::string& name)
{
    const size_t at = answer.find(name + " ");
    return at == std::string::npos ? -1 : std::strtoll(answer.c_str() + at + name.size() + 1, nullptr, 10);
}

} // namespace

extern "C" int devcodec_worker_try(const char* what, const char* limit_set, devcodec_worker_spent_t* spent)
{
    constexpr int kEndedOtherwise = -256;
    ravel::WorkerLimits limits;
    if (!what || !limit_set || !spent || !ravel::limitsNamed(limit_set, &limits))
        return kEndedOtherwise;
    int around = kEndedOtherwise;
    if (ravel::triedAroundServer(what, limit_set, limits, spent, &around))
        return around;
    // "picture:spin" is tried in the picture server, as "picture:try-spin".
    const std::string asked(what);
    const std::string attempt = ravel::jobInServer(asked);
    const std::string server = asked.substr(0, asked.size() - attempt.size()); // the name and its colon
    // A spinning worker is given the longest cap a request may carry: its
    // CPU budget ends it first unless the machine gives it less than its
    // budget in that time. A trickling one meets a short cap.
    constexpr int kTrickleWallMilliseconds = 5000;
    ravel::WorkerLimits longest;
    if (attempt.compare(0, 4, "spin") == 0 && ravel::limitsNamed("whole-picture", &longest))
        limits.wallMilliseconds = longest.wallMilliseconds;
    if (attempt == "trickle")
        limits.wallMilliseconds = kTrickleWallMilliseconds;
    // The try writes more than this.
    constexpr int64_t kTryResultBytes = 4096;
    limits.resultBytes = kTryResultBytes;
    std::string answer;
    std::vector<uint8_t> result;
    ravel::JobEnd end;
    const ravel::MediaWorker::Outcome outcome
        = ravel::MediaWorker::run(server + "try-" + attempt, -1, limits, &answer, &result, &end);
    spent->cpu_ms = end.cpuMilliseconds;
    spent->wall_ms = end.wallMilliseconds;
    spent->address_bytes = figure(answer, "denied");
    spent->made = figure(answer, "made");
    if (outcome == ravel::MediaWorker::Outcome::Done)
        return answer.compare(0, 3, "did") == 0 ? 1 : 0;
    return end.signalled ? -end.code : kEndedOtherwise;
}
