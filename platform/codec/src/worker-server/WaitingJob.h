#pragma once

// A picture job's process started and confined before its picture is asked:
// the picture server forks it with the limits of the picture just asked, it
// limits itself at once and waits for one picture of those limits, so that
// the fork and the confinement are paid beside the pictures before it rather
// than in their path. It serves exactly one picture and ends: a picture that
// took its process over (a decoder's bug) never sees another picture's bytes
// nor answers for it.

#include <string>

namespace ravel {

// The waiting process's socket: its server sends its one picture there (the
// job, its file, answer and result).
constexpr int kWorkerWaitSlot = 6;

// In a waiting process once confined: waits for its picture and puts its
// descriptors at their slots. The picture's job; empty when the server ended
// the wait or sent no picture.
std::string receivePicture();

} // namespace ravel
