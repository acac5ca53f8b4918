#pragma once

// The settings of a conversion, kept by name for the main output and for
// each overlay slot. The converters read the names they act on.

#include "ReadStream.h"

#include <cstdint>
#include <map>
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
        std::map<std::string, StreamPtr> sources;
    };

    // True for the names the converters act on.
    static bool isSupported(const std::string& name);

    Scope& current() { return scopeFor(m_kind, m_slot); }
    const Scope* currentOrNull() const;
    void select(char kind, int slot);
    bool inMain() const { return m_slot < 0; }

    std::vector<Chapter> chapters;

private:
    Scope& scopeFor(char kind, int slot);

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
