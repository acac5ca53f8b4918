#pragma once

// Several sources read as one input: the picture of one and the sound of
// another, their packets copied as they are into a Matroska file that lives
// in a private temporary file, unlinked at once, so nothing stays behind.

#include "ReadStream.h"

namespace ravel {

// The picture of the first source that has one and the sound of the first
// other source that has sound (else the picture's own), null sources left
// out. One source is handed back as it is. Null when none is given, when a
// source gives no track, or when the joined file cannot be written.
StreamPtr joinSources(ReadStream* const* sources, int count);

} // namespace ravel
