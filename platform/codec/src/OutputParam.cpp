/*
 * Keeps output settings by name in a main scope and in overlay scopes keyed by kind and slot, and
 * exposes them through a C interface. select chooses the scope that later setters write and
 * getters read; a negative slot means the main scope. Setters always store the value, then return
 * 1 only when inMain holds and the name is on the supported list, and DEVCODEC_UNSUPPORTED
 * otherwise; null arguments give 0. Getters go through currentOrNull, so reading never creates a
 * scope.
 */
#include "OutputParam.h"

#include "ravel_codec.h"

#include <set>

namespace ravel {

// The nine names that the encoder setup in Encoding.cpp reads.
bool OutputParam::isSupported(const std::string& name)
{
    static const std::set<std::string> supported = {
        "codec_ids", "video_size", "frame_rate", "video_bitrate", "audio_bitrate",
        "channels", "sample_rate", "audio_encoder", "title",
    };
    return supported.count(name) > 0;
}

OutputParam::Scope& OutputParam::scopeFor(char kind, int slot)
{
    if (slot < 0)
        return m_main;
    // operator[] creates an empty overlay the first time a kind and slot are used.
    return m_overlays[{kind, slot}];
}

const OutputParam::Scope* OutputParam::currentOrNull() const
{
    if (m_slot < 0)
        return &m_main;
    const auto found = m_overlays.find({m_kind, m_slot});
    // A missing overlay gives null, so getters report "not found" without inserting one.
    return found == m_overlays.end() ? nullptr : &found->second;
}

void OutputParam::select(char kind, int slot)
{
    // Only records the choice; no overlay exists until something is set in it.
    m_kind = kind;
    m_slot = slot;
}

} // namespace ravel

namespace {

// Overlay settings have no FFmpeg counterpart in the converters.
int answer(const devcodec_param_t* param, const char* name)
{
    // For example, "title" set in the main scope gives 1, while the same name after selecting a
    // watermark slot gives DEVCODEC_UNSUPPORTED.
    return param->param.inMain() && ravel::OutputParam::isSupported(name) ? 1 : DEVCODEC_UNSUPPORTED;
}

} // namespace

extern "C" {

devcodec_param_t* devcodec_param_create(void)
{
    return new devcodec_param;
}

void devcodec_param_release(devcodec_param_t* param)
{
    delete param;
}

int devcodec_param_set_int(devcodec_param_t* param, const char* name, int64_t value)
{
    if (!param || !name)
        return 0;
    // Replaces any earlier value. A single value is stored as a one-element list, so setting index
    // 0 reads it and index 1 falls back.
    param->param.current().integers[name] = {value};
    return answer(param, name);
}

int devcodec_param_set_pair(devcodec_param_t* param, const char* name, int64_t first, int64_t second)
{
    if (!param || !name)
        return 0;
    // Stored as two elements, read as indexes 0 and 1, for example video_size {1280, 720}.
    param->param.current().integers[name] = {first, second};
    return answer(param, name);
}

int devcodec_param_set_text(devcodec_param_t* param, const char* name, const char* text)
{
    if (!param || !name)
        return 0;
    // A null text is stored as empty, which the converters treat as unset.
    param->param.current().texts[name] = text ? text : "";
    return answer(param, name);
}

int devcodec_param_set_doubles(devcodec_param_t* param, const char* name, const double* values, int count)
{
    // A count of 0 with null values is accepted and stores an empty list.
    if (!param || !name || count < 0 || (count > 0 && !values))
        return 0;
    param->param.current().numbers[name].assign(values, values + count);
    return answer(param, name);
}

int devcodec_param_set_source(devcodec_param_t* param, const char* name, devcodec_stream_t* stream)
{
    if (!param || !name)
        return 0;
    param->param.current().sources[name] = ravel::holdStream(reinterpret_cast<ravel::ReadStream*>(stream));
    // The stream is stored, but this setter always answers DEVCODEC_UNSUPPORTED.
    return DEVCODEC_UNSUPPORTED;
}

int devcodec_param_select_watermark(devcodec_param_t* param, int slot)
{
    if (!param)
        return 0;
    param->param.select('w', slot);
    // A negative slot returns to the main scope and succeeds; any overlay slot is selected but
    // reported unsupported.
    return slot < 0 ? 1 : DEVCODEC_UNSUPPORTED;
}

int devcodec_param_select_audio(devcodec_param_t* param, int slot)
{
    if (!param)
        return 0;
    param->param.select('a', slot);
    return slot < 0 ? 1 : DEVCODEC_UNSUPPORTED;
}

int devcodec_param_add_chapter(devcodec_param_t* param, int64_t start, int64_t length, const char* title)
{
    if (!param)
        return 0;
    param->param.chapters.push_back({start, length, title ? title : ""});
    return DEVCODEC_UNSUPPORTED; // kept, but the converters write no chapters
}

int devcodec_param_get_int(const devcodec_param_t* param, const char* name, int64_t* value)
{
    const ravel::OutputParam::Scope* scope = param && name ? param->param.currentOrNull() : nullptr;
    if (!scope)
        return 0;
    const auto found = scope->integers.find(name);
    // An empty list counts as absent.
    if (found == scope->integers.end() || found->second.empty())
        return 0;
    if (value)
        *value = found->second[0];
    return 1;
}

int devcodec_param_get_pair(const devcodec_param_t* param, const char* name, int64_t* first, int64_t* second)
{
    const ravel::OutputParam::Scope* scope = param && name ? param->param.currentOrNull() : nullptr;
    if (!scope)
        return 0;
    const auto found = scope->integers.find(name);
    // Needs exactly two values, so a value set with set_int is not read as a pair.
    if (found == scope->integers.end() || found->second.size() != 2)
        return 0;
    if (first)
        *first = found->second[0];
    if (second)
        *second = found->second[1];
    return 1;
}

const char* devcodec_param_get_text(const devcodec_param_t* param, const char* name)
{
    const ravel::OutputParam::Scope* scope = param && name ? param->param.currentOrNull() : nullptr;
    if (!scope)
        return nullptr;
    const auto found = scope->texts.find(name);
    // The pointer stays valid only until this name's text is set again.
    return found == scope->texts.end() ? nullptr : found->second.c_str();
}

int devcodec_param_chapter_count(const devcodec_param_t* param)
{
    return param ? static_cast<int>(param->param.chapters.size()) : 0;
}

int devcodec_param_chapter(const devcodec_param_t* param, int index, int64_t* start, int64_t* length,
                           const char** title)
{
    // Out-of-range indexes, including negative ones, give 0.
    if (!param || index < 0 || index >= devcodec_param_chapter_count(param))
        return 0;
    const ravel::OutputParam::Chapter& chapter = param->param.chapters[static_cast<size_t>(index)];
    if (start)
        *start = chapter.start;
    if (length)
        *length = chapter.length;
    if (title)
        *title = chapter.title.c_str();
    return 1;
}

} // extern "C"
