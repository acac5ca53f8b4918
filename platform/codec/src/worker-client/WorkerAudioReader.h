#pragma once

// An audio reader as the program holds it. A file's sound is decoded whole by
// a media worker, which hands back each frame's time, duration and peak (all
// a level check asks); reading and rewinding then go over those. Bytes in
// memory go to the worker as a memory file; a web address's stream is
// decoded in the program (by the in-process module).

#include "ReadStream.h"
#include "SoundFrames.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ravel {

class WorkerAudioReader
{
public:
    // The sound of a stream no worker can be given, decoded in the program;
    // null when it has none.
    using LocalOpen = std::unique_ptr<SoundFrames> (*)(ReadStream* stream);

    explicit WorkerAudioReader(LocalOpen openLocal) : m_openLocal(openLocal) {}

    bool open(ReadStream* stream);
    bool isOpen() const { return m_remote || (m_local && m_local->isOpen()); }
    int64_t duration() const { return m_remote ? m_duration : m_local ? m_local->duration() : 0; }
    // The next frame, null at the end.
    std::unique_ptr<AudioFrame> read();
    bool rewind();

private:
    LocalOpen m_openLocal;
    std::unique_ptr<SoundFrames> m_local;
    bool m_remote = false;
    std::vector<AudioFrame> m_frames;
    size_t m_next = 0;
    int64_t m_duration = 0;
};

} // namespace ravel
