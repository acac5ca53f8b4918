/*
 * Checks output settings against per-name rules and exposes them through a C API. Values live in
 * scopes: the main scope, and overlay scopes keyed by kind ('w' from the watermark selector, 'a'
 * from the audio one) and slot. select decides which scope the setters and getters use. Each
 * setter first erases the name from all four value maps of the current scope, then stores the new
 * value, then reports whether the rule for the current kind takes it. firstRefused checks every
 * stored name, applying stricter rules when packets are copied.
 */
#include "OutputParam.h"

#include "CodecTables.h"
#include "SettingRules.h"
#include "ravel_codec.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cmath>
#include <limits>

namespace ravel {

namespace {

// The audio codec the settings ask for: the second codec id, AAC by default.
AVCodecID audioCodecAsked(const OutputParam::Scope& scope)
{
    int64_t id = 86018;
    const auto integers = scope.integers.find("codec_ids");
    const auto numbers = scope.numbers.find("codec_ids");
    // Integers are read before doubles, and doubles are rounded to nearest. With fewer than two
    // values the default stays.
    if (integers != scope.integers.end() && integers->second.size() > 1)
        id = integers->second[1];
    else if (numbers != scope.numbers.end() && numbers->second.size() > 1)
        id = std::llround(numbers->second[1]);
    return ffmpegCodecId(static_cast<unsigned>(id));
}

// A named audio encoder must exist and write the audio codec asked for.
bool knownAudioEncoder(const OutputParam::Scope& scope)
{
    const auto name = scope.texts.find("audio_encoder");
    // No name, or an empty one, asks for no particular encoder and passes.
    if (name == scope.texts.end() || name->second.empty())
        return true;
    const AVCodec* codec = avcodec_find_encoder_by_name(name->second.c_str());
    // Naming a video encoder, or an audio encoder of another codec than the one asked for, is
    // refused.
    return codec && codec->type == AVMEDIA_TYPE_AUDIO && codec->id == audioCodecAsked(scope);
}

// The values a number setting holds, given as integers or as doubles.
bool valuesOf(const OutputParam::Scope& scope, const std::string& name, std::vector<double>* values)
{
    const auto integers = scope.integers.find(name);
    // When a name is in both maps, the integers win; they are copied as doubles.
    if (integers != scope.integers.end()) {
        values->assign(integers->second.begin(), integers->second.end());
        return true;
    }
    const auto numbers = scope.numbers.find(name);
    if (numbers == scope.numbers.end())
        return false;
    *values = numbers->second;
    return true;
}

bool takes(const SettingRule& rule, const OutputParam::Scope& scope, const std::string& name)
{
    // A name is taken only if its value sits in the map matching the rule's type; a value in any
    // other map refuses it.
    const bool hasNumbers = scope.integers.count(name) > 0 || scope.numbers.count(name) > 0;
    const bool hasText = scope.texts.count(name) > 0;
    const bool hasSource = scope.sources.count(name) > 0;
    switch (rule.type) {
    case 'n': {
        std::vector<double> values;
        // Number rule: an absent value passes, and present values must fit the rule's range.
        return !hasText && !hasSource && (!valuesOf(scope, name, &values) || valuesFit(rule, values));
    }
    case 't':
        return !hasNumbers && !hasSource && (name != "audio_encoder" || knownAudioEncoder(scope));
    default:
        // Any other rule type accepts neither numbers nor text.
        return !hasNumbers && !hasText;
    }
}

} // namespace

bool OutputParam::honours(char kind, const Scope& scope, const std::string& name, bool copying)
{
    // Kind 0 is treated as the main scope. A name without a rule is refused, and copy 'x' is
    // refused whenever packets are copied.
    const SettingRule* rule = settingRule(kind == 0 ? 'm' : kind, name.c_str());
    if (!rule || !takes(*rule, scope, name) || (copying && rule->copy == 'x'))
        return false;
    // With copy 'n' while copying, only the value that asks for nothing passes: an empty text, or
    // a number list exactly equal to rule->still.
    if (!copying || rule->copy != 'n')
        return true;
    // Copying takes only the value that asks for nothing.
    if (rule->type == 't') {
        const auto text = scope.texts.find(name);
        return text == scope.texts.end() || text->second.empty();
    }
    std::vector<double> values;
    return !valuesOf(scope, name, &values) || values == rule->still;
}

bool OutputParam::honours(const std::string& name) const
{
    const Scope* scope = currentOrNull();
    // A selected overlay slot with no scope yet honours nothing.
    return scope && honours(m_slot < 0 ? 'm' : m_kind, *scope, name, false);
}

std::string OutputParam::firstRefused(bool copying) const
{
    auto refused = [copying](char kind, const Scope& scope) -> std::string {
        std::vector<std::string> names;
        for (const auto& entry : scope.integers)
            names.push_back(entry.first);
        for (const auto& entry : scope.numbers)
            names.push_back(entry.first);
        for (const auto& entry : scope.texts)
            names.push_back(entry.first);
        for (const auto& entry : scope.sources)
            names.push_back(entry.first);
        for (const std::string& name : names) {
            if (!honours(kind, scope, name, copying))
                return name;
        }
        return std::string();
    };
    // The main scope is checked first, then overlays in (kind, slot) order. Returns the first
    // refused name, or an empty string when all are honoured.
    std::string name = refused('m', m_main);
    for (auto entry = m_overlays.begin(); name.empty() && entry != m_overlays.end(); ++entry)
        name = refused(entry->first.first, entry->second);
    return name;
}

OutputParam::Scope& OutputParam::scopeFor(char kind, int slot)
{
    // operator[] creates the overlay scope on first use.
    if (slot < 0)
        return m_main;
    return m_overlays[{kind, slot}];
}

const OutputParam::Scope* OutputParam::currentOrNull() const
{
    if (m_slot < 0)
        return &m_main;
    // Unlike scopeFor, this never creates a scope.
    const auto found = m_overlays.find({m_kind, m_slot});
    return found == m_overlays.end() ? nullptr : &found->second;
}

std::vector<const OutputParam::Scope*> OutputParam::overlays(char kind) const
{
    // Any kind other than 'w' reads the audio background count.
    const char* countName = kind == 'w' ? "watermark_count" : "audio_background_count";
    const auto integers = m_main.integers.find(countName);
    const auto numbers = m_main.numbers.find(countName);
    // Without a count setting, every slot of the kind is returned. With one, only slots below it
    // are: a count of 2 gives slots 0 and 1 and skips slot 2.
    int64_t count = INT64_MAX;
    if (integers != m_main.integers.end() && !integers->second.empty())
        count = integers->second[0];
    else if (numbers != m_main.numbers.end() && !numbers->second.empty())
        count = std::llround(numbers->second[0]);
    std::vector<const Scope*> slots;
    for (const auto& entry : m_overlays) {
        if (entry.first.first == kind && entry.first.second < count)
            slots.push_back(&entry.second);
    }
    return slots;
}

void OutputParam::select(char kind, int slot)
{
    m_kind = kind;
    // A negative slot selects the main scope; no scope is created here.
    m_slot = slot;
}

} // namespace ravel

namespace {

int answer(const devcodec_param_t* param, const char* name)
{
    // The value stays stored even when it is unsupported; only the answer tells the caller.
    return param->param.honours(name) ? 1 : DEVCODEC_UNSUPPORTED;
}

// A name holds one value at a time: setting it anew, of any type, replaces
// what it held, so a value of the wrong type can be cleared.
ravel::OutputParam::Scope& cleared(devcodec_param_t* param, const char* name)
{
    ravel::OutputParam::Scope& scope = param->param.current();
    scope.integers.erase(name);
    scope.numbers.erase(name);
    scope.texts.erase(name);
    scope.sources.erase(name);
    return scope;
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
    // Returns 0 for a null param or name; otherwise the value is stored and the answer is 1 or
    // DEVCODEC_UNSUPPORTED.
    cleared(param, name).integers[name] = {value};
    return answer(param, name);
}

int devcodec_param_set_pair(devcodec_param_t* param, const char* name, int64_t first, int64_t second)
{
    if (!param || !name)
        return 0;
    cleared(param, name).integers[name] = {first, second};
    return answer(param, name);
}

int devcodec_param_set_text(devcodec_param_t* param, const char* name, const char* text)
{
    if (!param || !name)
        return 0;
    // A null text is stored as an empty string.
    cleared(param, name).texts[name] = text ? text : "";
    return answer(param, name);
}

int devcodec_param_set_doubles(devcodec_param_t* param, const char* name, const double* values, int count)
{
    // A count of 0 with null values is accepted and stores an empty list.
    if (!param || !name || count < 0 || (count > 0 && !values))
        return 0;
    cleared(param, name).numbers[name].assign(values, values + count);
    return answer(param, name);
}

int devcodec_param_set_source(devcodec_param_t* param, const char* name, devcodec_stream_t* stream)
{
    if (!param || !name)
        return 0;
    // A null stream returns 0 before clearing, so the name keeps its earlier value.
    if (!stream)
        return 0;
    cleared(param, name).sources[name] = ravel::holdStream(reinterpret_cast<ravel::ReadStream*>(stream));
    return answer(param, name);
}

int devcodec_param_select_watermark(devcodec_param_t* param, int slot)
{
    if (!param)
        return 0;
    // The slot is not checked; a negative one selects the main scope.
    param->param.select('w', slot);
    return 1;
}

int devcodec_param_select_audio(devcodec_param_t* param, int slot)
{
    if (!param)
        return 0;
    param->param.select('a', slot);
    return 1;
}

int devcodec_param_add_chapter(devcodec_param_t* param, int64_t start, int64_t length, const char* title)
{
    if (!param)
        return 0;
    if (start < 0 || length < 0)
        return 0;
    // Chapters belong to the whole param, whichever scope is selected.
    param->param.chapters.push_back({start, length, title ? title : ""});
    return 1;
}

int devcodec_param_get_int(const devcodec_param_t* param, const char* name, int64_t* value)
{
    // Getters read the current scope without creating it, and return 0 when the selected overlay
    // has none.
    const ravel::OutputParam::Scope* scope = param && name ? param->param.currentOrNull() : nullptr;
    if (!scope)
        return 0;
    const auto found = scope->integers.find(name);
    // Only the integers map is read, so a value given through set_doubles is not found here.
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
    // Exactly two integers are required; a value from set_int is not a pair.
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
    // The pointer stays valid only until the name is set again or the param is released.
    return found == scope->texts.end() ? nullptr : found->second.c_str();
}

int devcodec_param_chapter_count(const devcodec_param_t* param)
{
    return param ? static_cast<int>(param->param.chapters.size()) : 0;
}

int devcodec_param_chapter(const devcodec_param_t* param, int index, int64_t* start, int64_t* length,
                           const char** title)
{
    // Indices outside [0, count) return 0 and leave the outputs untouched.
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
