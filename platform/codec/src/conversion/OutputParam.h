#pragma once

// The settings of a conversion, kept by name for the main output and for
// each overlay slot. The converters read the names they act on.

#include "ReadStream.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ravel {

class OutputParam
{
public:
    struct Chapter
    {
        int64_t start = 0;
        int64_t length = 0;
        std::string title;
    };
    struct Scope
    {
        std::map<std::string, std::vector<double>> numbers;
        std::map<std::string, std::vector<int64_t>> integers;
        std::map<std::string, std::string> texts;
        std::map<std::string, std::shared_ptr<ReadStream>> sources; // each holds its stream
    };

    // False when the converters cannot do what the current scope's name
    // holds: a name they do not know, a value of the wrong shape, or one
    // they would have to leave out of the file.
    bool honours(const std::string& name) const;
    // The first name of any scope that is not honoured; empty when none.
    // Copying packets honours no setting that changes the pictures or the sound.
    std::string firstRefused(bool copying) const;

    Scope& current() { return scopeFor(m_kind, m_slot); }
    const Scope* currentOrNull() const;
    const Scope& main() const { return m_main; }
    // The overlay slots of kind ('w' watermarks, 'a' background sound) in
    // slot order, those below the count the main settings give ("watermark_count",
    // "audio_background_count") when they give one.
    std::vector<const Scope*> overlays(char kind) const;
    void select(char kind, int slot);

    std::vector<Chapter> chapters;

private:
    Scope& scopeFor(char kind, int slot);
    static bool honours(char kind, const Scope& scope, const std::string& name, bool copying);

    Scope m_main;
    std::map<std::pair<char, int>, Scope> m_overlays;
    char m_kind = 0;
    int m_slot = -1;
};

} // namespace ravel

struct devcodec_param
{
    ravel::OutputParam param;
};
