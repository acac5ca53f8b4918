#pragma once

// What the in-process module asks of the library that loaded it.

namespace ravel {

class ReadStream;

// Whether a media worker opens stream within its limits: asked of the worker
// client of the library that loaded the module, the program's one.
bool opensInWorker(ReadStream* stream);

} // namespace ravel
