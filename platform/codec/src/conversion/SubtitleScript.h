#pragma once

// A text subtitle stream of an input written out as an ASS script, for the
// subtitles filter to burn in: a private temporary file (0600, made new),
// removed with the object.

#include "ReadStream.h"

#include <string>

namespace ravel {

class SubtitleScript
{
public:
    SubtitleScript() = default;
    ~SubtitleScript();
    SubtitleScript(const SubtitleScript&) = delete;
    SubtitleScript& operator=(const SubtitleScript&) = delete;

    // Writes the item-th subtitle stream of input; false when there is none,
    // it holds pictures rather than text, or the script cannot be written.
    bool write(ReadStream* input, int item);
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace ravel
