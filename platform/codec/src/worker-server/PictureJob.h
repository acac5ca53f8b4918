#pragma once

// The picture decode a media worker runs: Qt's image plug-ins (every installed
// format, SVG among them) over the file at the job's slot, the pixels back
// through the job's result.

#include "WorkerJobNames.h"

#include <string>

namespace ravel {

// In the serving worker, before any job: Qt's image plug-ins and the fonts an
// SVG's text needs are loaded, since a job can open no file.
void preparePictureJobs();

// In a picture process forked to wait, before it is confined: the route of a
// photo's thumbnail run once over a chat-sized picture of the server's own, so
// that the process's first touches of the decoders' code, tables, heap and
// threads' stacks are paid before its picture is asked rather than in its
// path (measurements.md: each page a new process first touches costs it
// about 0.1 ms on a virtual machine). Leaves no thread but the caller's.
void warmPictureJob();

// The job "picture:WIDTH:HEIGHT:PIXELS": the picture fitted within WIDTH x
// HEIGHT (its own size for 0 x 0, never enlarged) and within PIXELS, decoded
// scaled where its format can (JPEG) and refused where a picture of more than
// PIXELS cannot be. Answers "done WIDTH HEIGHT STRIDE FORMAT" with the rows in
// the result, FORMAT a DEVCODEC_IMAGE_ value; or "refused".
std::string decodePicture(const std::string& argument);

// The job "picture-jpeg:PIXELS": a HEIC photo's main picture of at most
// PIXELS decoded at its own size, turned as it shows, its transparency over
// white, written to the result as a JPEG file (Qt's writer's default
// quality; a phone's photo its decoder's planes as they are), so that the
// program never holds the decoded picture. Answers "done WIDTH HEIGHT", or
// "refused".
std::string convertToJpeg(const std::string& argument);

} // namespace ravel
