#pragma once

// The worker's jobs behind a file's prober and audio reader (see WorkerJobs).
// Each argument starts with the file's view (ReadStream::workerView):
//   probe:VIEW                                 the facts of the open (ProbeFacts); the
//                                              prober then stays for asks (WorkerSession)
//   frame:VIEW:IMAGE:TIME:WIDTH:HEIGHT:ROTATION:MIRROR   a BMP file of the frame
//   packets:VIEW                               the packets' times, "done CUT"
//   audio:VIEW                                 each sound frame's times and peak, "done DURATION"

#include <cstdint>
#include <string>

namespace ravel {

// In the serving worker, before any job: what every decode sets up once
// (libheif's plugins, the decoders' tables) is set up there, so that each
// job's process starts with it rather than doing it again.
void warmDecoders();

std::string probeJob(const std::string& argument);
std::string frameJob(const std::string& argument);
std::string packetsJob(const std::string& argument);
std::string audioJob(const std::string& argument);

} // namespace ravel
