#pragma once

// Several sources read as one input: the picture of one and the sound of
// another, their packets copied as they are into a Matroska file that lives
// in a private temporary file, unlinked at once, so nothing stays behind.

#include "ReadStream.h"

#include <atomic>

namespace ravel {

// The picture of the first source that has one and the sound of the first
// other source that has sound (else the picture's own), null sources left
// out. One source is handed back as it is. Null when none is given, when a
// source gives no track, when the joined file cannot be written, when the
// packets to copy pass the bound of a walk over a file's packets
// (kPacketWalkBytes), or once stop turns true.
StreamPtr joinSources(ReadStream* const* sources, int count, const std::atomic<bool>& stop);

} // namespace ravel
