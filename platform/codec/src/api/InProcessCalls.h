/*
 * Declares every C call of the in-process module once, as an X-macro list, together with the two
 * structs swapped when the module is loaded. The list is expanded three ways: here into the
 * function-pointer fields of InProcessCalls, in the module's entry into a table of the addresses
 * of its own definitions, and in the library's forwarders into C functions that call through that
 * table or return a value-initialised Result when the module is absent. The loader finds the
 * module by kInProcessModuleName, looks up kInProcessEntryName and calls it with an InProcessHost.
 * The module keeps that host for its worker questions and answers with its table, which the
 * library keeps for the rest of the run.
 */
#pragma once

// The C calls that run FFmpeg, libheif or PulseAudio in the program: players,
// synthetic tracks, conversions, merges, output settings, tag writers,
// recognizers and web addresses. They live in the in-process module
// (libRavelCodecInProcess.so), which libRavelCodec.so loads the first time one
// of them is called, so that a program that only probes, reads pictures and
// converts photos through the media worker never maps FFmpeg. Each entry:
// the result, the name, the parameters and the arguments.

#include "ravel_codec.h"

#include <memory>

namespace ravel {

// Forward declarations only: the structs below hold these types just behind pointers and smart
// pointers inside function-pointer types, so their full definitions are not needed here.
class Prober;
class ReadStream;
class SoundFrames;

// Each CALL receives the result type, the C name, the parenthesised parameter list and the
// parenthesised argument list. The argument list must name the parameters in the same order,
// because each forwarder pastes it verbatim after the table slot, as in
// calls->devcodec_converter_start (converter). Calls without parameters are written (void) with
// the arguments (). A void Result also works in the forwarders, since returning refused<void>() is
// allowed. The entry takes &::name for each line, so every name here must be a global function
// with exactly this signature. Fields, table and forwarders all follow this order, so the library
// and the module must be built from the same list.
#define RAVEL_IN_PROCESS_CALLS(CALL) \
    CALL(devcodec_player_t*, devcodec_player_create, (int kind), (kind)) \
    CALL(int, devcodec_player_open_stream, (devcodec_player_t* player, devcodec_stream_t* stream, int width, int height, int reserved1, int reserved2), (player, stream, width, height, reserved1, reserved2)) \
    CALL(void, devcodec_player_release, (devcodec_player_t* player), (player)) \
    CALL(int, devcodec_player_decode_failed, (devcodec_player_t* player), (player)) \
    CALL(int, devcodec_player_play, (devcodec_player_t* player), (player)) \
    CALL(int, devcodec_player_pause, (devcodec_player_t* player), (player)) \
    CALL(void, devcodec_player_stop, (devcodec_player_t* player), (player)) \
    CALL(int, devcodec_player_play_state, (devcodec_player_t* player), (player)) \
    CALL(int64_t, devcodec_player_duration, (devcodec_player_t* player), (player)) \
    CALL(int64_t, devcodec_player_current_time, (devcodec_player_t* player), (player)) \
    CALL(int64_t, devcodec_player_video_time, (devcodec_player_t* player), (player)) \
    CALL(int, devcodec_player_is_end, (devcodec_player_t* player), (player)) \
    CALL(int, devcodec_player_seek, (devcodec_player_t* player, int64_t time), (player, time)) \
    CALL(void, devcodec_player_seek_begin, (devcodec_player_t* player, int64_t window), (player, window)) \
    CALL(void, devcodec_player_seek_end, (devcodec_player_t* player), (player)) \
    CALL(int, devcodec_player_frame_step, (devcodec_player_t* player, int direction), (player, direction)) \
    CALL(void, devcodec_player_set_volume, (devcodec_player_t* player, unsigned volume), (player, volume)) \
    CALL(void, devcodec_player_volume_update, (devcodec_player_t* player, int holding), (player, holding)) \
    CALL(void, devcodec_player_refresh_frame, (devcodec_player_t* player), (player)) \
    CALL(void, devcodec_player_set_param, (devcodec_player_t* player, int64_t value), (player, value)) \
    CALL(int, devcodec_player_apply_open_param, (devcodec_player_t* player, uint32_t value), (player, value)) \
    CALL(int, devcodec_player_has_video, (devcodec_player_t* player), (player)) \
    CALL(int, devcodec_player_has_audio, (devcodec_player_t* player), (player)) \
    CALL(int, devcodec_player_video_width, (devcodec_player_t* player), (player)) \
    CALL(int, devcodec_player_video_height, (devcodec_player_t* player), (player)) \
    CALL(void, devcodec_player_display_aspect, (devcodec_player_t* player, int* numerator, int* denominator), (player, numerator, denominator)) \
    CALL(void, devcodec_player_set_preview_callback, (devcodec_player_t* player, devcodec_frame_callback callback, void* context), (player, callback, context)) \
    CALL(void, devcodec_player_set_original_callback, (devcodec_player_t* player, devcodec_frame_callback callback, void* context), (player, callback, context)) \
    CALL(unsigned char*, devcodec_player_pcm_block, (devcodec_player_t* player, int which), (player, which)) \
    CALL(void, devcodec_player_free_pcm_block, (unsigned char* block), (block)) \
    CALL(unsigned char*, devcodec_player_snapshot, (devcodec_player_t* player, int width, int height, int reserved, int* length), (player, width, height, reserved, length)) \
    CALL(void, devcodec_player_free_snapshot, (unsigned char* image), (image)) \
    CALL(devcodec_interrupt_t*, devcodec_player_interrupt_handle, (devcodec_player_t* player), (player)) \
    CALL(void, devcodec_interrupt, (devcodec_interrupt_t* interrupt, int on), (interrupt, on)) \
    CALL(int, devcodec_frame_format, (const void* frame), (frame)) \
    CALL(int, devcodec_frame_width, (const void* frame), (frame)) \
    CALL(int, devcodec_frame_height, (const void* frame), (frame)) \
    CALL(const uint8_t*, devcodec_frame_data, (const void* frame, int plane), (frame, plane)) \
    CALL(int, devcodec_frame_line_size, (const void* frame, int plane), (frame, plane)) \
    CALL(void, devcodec_player_sound_written, (devcodec_player_t* player, int64_t* samples, int64_t* audible), (player, samples, audible)) \
    CALL(devcodec_converter_t*, devcodec_converter_create, (int kind), (kind)) \
    CALL(void, devcodec_converter_release, (devcodec_converter_t* converter), (converter)) \
    CALL(int, devcodec_converter_open_file, (devcodec_converter_t* converter, const char* input, const char* output, const char* format, devcodec_param_t* param), (converter, input, output, format, param)) \
    CALL(int, devcodec_converter_open_stream, (devcodec_converter_t* converter, devcodec_stream_t* input, const char* output, const char* format, devcodec_param_t* param), (converter, input, output, format, param)) \
    CALL(int, devcodec_converter_open_item, (devcodec_converter_t* converter, const char* input, int item, const char* output, const char* format, devcodec_param_t* param), (converter, input, item, output, format, param)) \
    CALL(int, devcodec_converter_open_to_stream, (devcodec_converter_t* converter, devcodec_stream_t* input, devcodec_stream_t* output, const char* format, devcodec_param_t* param), (converter, input, output, format, param)) \
    CALL(int, devcodec_converter_open_item_to_stream, (devcodec_converter_t* converter, const char* input, int item, devcodec_stream_t* output, const char* format, devcodec_param_t* param), (converter, input, item, output, format, param)) \
    CALL(int, devcodec_converter_open_sources, (devcodec_converter_t* converter, devcodec_stream_t* first, devcodec_stream_t* second, devcodec_stream_t* third, const char* output, devcodec_stream_t* output_stream, const char* format, devcodec_param_t* param), (converter, first, second, third, output, output_stream, format, param)) \
    CALL(int, devcodec_converter_set_trim, (devcodec_converter_t* converter, int64_t start, int64_t length), (converter, start, length)) \
    CALL(int, devcodec_converter_start, (devcodec_converter_t* converter), (converter)) \
    CALL(int, devcodec_converter_stop, (devcodec_converter_t* converter), (converter)) \
    CALL(void, devcodec_converter_close, (devcodec_converter_t* converter), (converter)) \
    CALL(int, devcodec_converter_pause, (devcodec_converter_t* converter), (converter)) \
    CALL(int, devcodec_converter_resume, (devcodec_converter_t* converter), (converter)) \
    CALL(int, devcodec_converter_is_running, (devcodec_converter_t* converter), (converter)) \
    CALL(int, devcodec_converter_is_paused, (devcodec_converter_t* converter), (converter)) \
    CALL(int, devcodec_converter_is_finished, (devcodec_converter_t* converter), (converter)) \
    CALL(int, devcodec_converter_is_stopped, (devcodec_converter_t* converter), (converter)) \
    CALL(int, devcodec_converter_succeeded, (devcodec_converter_t* converter), (converter)) \
    CALL(void, devcodec_converter_progress, (devcodec_converter_t* converter, int64_t* done, int64_t* total), (converter, done, total)) \
    CALL(void, devcodec_set_thread_limit, (int limit), (limit)) \
    CALL(int, devcodec_thread_limit, (void), ()) \
    CALL(devcodec_merger_t*, devcodec_merger_create, (int kind), (kind)) \
    CALL(void, devcodec_merger_release, (devcodec_merger_t* merger), (merger)) \
    CALL(int, devcodec_merger_open_output, (devcodec_merger_t* merger, const char* output, const char* format, devcodec_param_t* param), (merger, output, format, param)) \
    CALL(int, devcodec_merger_start, (devcodec_merger_t* merger), (merger)) \
    CALL(int, devcodec_merger_add_file, (devcodec_merger_t* merger, const char* input, int64_t start, int64_t length, devcodec_param_t* param), (merger, input, start, length, param)) \
    CALL(int, devcodec_merger_add_item, (devcodec_merger_t* merger, const char* input, int item, int64_t start, int64_t length, devcodec_param_t* param), (merger, input, item, start, length, param)) \
    CALL(int, devcodec_merger_finish, (devcodec_merger_t* merger), (merger)) \
    CALL(int, devcodec_merger_stop, (devcodec_merger_t* merger), (merger)) \
    CALL(int, devcodec_merger_pause, (devcodec_merger_t* merger), (merger)) \
    CALL(int, devcodec_merger_resume, (devcodec_merger_t* merger), (merger)) \
    CALL(int, devcodec_merger_is_running, (devcodec_merger_t* merger), (merger)) \
    CALL(int, devcodec_merger_is_paused, (devcodec_merger_t* merger), (merger)) \
    CALL(int, devcodec_merger_is_finished, (devcodec_merger_t* merger), (merger)) \
    CALL(int, devcodec_merger_is_stopped, (devcodec_merger_t* merger), (merger)) \
    CALL(int, devcodec_merger_succeeded, (devcodec_merger_t* merger), (merger)) \
    CALL(void, devcodec_merger_progress, (devcodec_merger_t* merger, int64_t* done, int64_t* total), (merger, done, total)) \
    CALL(void, devcodec_track_set_refill_callback, (devcodec_track_t* track, devcodec_refill_callback callback, void* context), (track, callback, context)) \
    CALL(int, devcodec_track_prepare, (devcodec_track_t* track, int64_t start, int64_t end, int extend_end), (track, start, end, extend_end)) \
    CALL(void*, devcodec_video_frame_create, (int format, int width, int height, int colour_space, const uint8_t* const planes[4], const int line_sizes[4]), (format, width, height, colour_space, planes, line_sizes)) \
    CALL(void*, devcodec_empty_frame_create, (void), ()) \
    CALL(void, devcodec_frame_set_time, (void* frame, int64_t time), (frame, time)) \
    CALL(int, devcodec_colour_to_yuv, (int colour_space, uint8_t red, uint8_t green, uint8_t blue, uint8_t* y, uint8_t* u, uint8_t* v), (colour_space, red, green, blue, y, u, v)) \
    CALL(int, devcodec_player_open_tracks, (devcodec_player_t* player, devcodec_track_t* video, devcodec_track_t* audio, int reserved1, int reserved2, int reserved3, int reserved4, int reserved5), (player, video, audio, reserved1, reserved2, reserved3, reserved4, reserved5)) \
    CALL(int, devcodec_player_set_frame_rate, (devcodec_player_t* player, int numerator, int denominator), (player, numerator, denominator)) \
    CALL(int, devcodec_player_activate, (devcodec_player_t* player, int value), (player, value)) \
    CALL(int, devcodec_player_set_option, (devcodec_player_t* player, int option, int64_t value), (player, option, value)) \
    CALL(devcodec_watermark_t*, devcodec_player_watermark, (devcodec_player_t* player, int index), (player, index)) \
    CALL(devcodec_audio_background_t*, devcodec_player_audio_background, (devcodec_player_t* player, int index), (player, index)) \
    CALL(int, devcodec_watermark_attach, (devcodec_watermark_t* watermark, devcodec_stream_t* stream), (watermark, stream)) \
    CALL(int, devcodec_watermark_attach_ex, (devcodec_watermark_t* watermark, devcodec_stream_t* stream, int keep_aspect, int reserved), (watermark, stream, keep_aspect, reserved)) \
    CALL(int, devcodec_watermark_set_range, (devcodec_watermark_t* watermark, int64_t start, int64_t length), (watermark, start, length)) \
    CALL(int, devcodec_watermark_set_position, (devcodec_watermark_t* watermark, double x, double y), (watermark, x, y)) \
    CALL(int, devcodec_watermark_set_size, (devcodec_watermark_t* watermark, double width, double height), (watermark, width, height)) \
    CALL(int, devcodec_audio_background_attach, (devcodec_audio_background_t* background, devcodec_stream_t* stream), (background, stream)) \
    CALL(int, devcodec_audio_background_attach_ex, (devcodec_audio_background_t* background, devcodec_stream_t* stream, int first, int second), (background, stream, first, second)) \
    CALL(int, devcodec_audio_background_set_range, (devcodec_audio_background_t* background, int64_t start, int64_t length), (background, start, length)) \
    CALL(devcodec_recognizer_t*, devcodec_recognizer_create, (int kind), (kind)) \
    CALL(void, devcodec_recognizer_release, (devcodec_recognizer_t* recognizer), (recognizer)) \
    CALL(int, devcodec_recognizer_open_file, (devcodec_recognizer_t* recognizer, const char* path), (recognizer, path)) \
    CALL(int, devcodec_recognizer_open_track, (devcodec_recognizer_t* recognizer, int reserved1, devcodec_track_t* track, int reserved2), (recognizer, reserved1, track, reserved2)) \
    CALL(int, devcodec_recognizer_start, (devcodec_recognizer_t* recognizer), (recognizer)) \
    CALL(void, devcodec_recognizer_stop, (devcodec_recognizer_t* recognizer), (recognizer)) \
    CALL(void, devcodec_recognizer_close_track, (devcodec_recognizer_t* recognizer), (recognizer)) \
    CALL(int, devcodec_recognizer_is_completed, (devcodec_recognizer_t* recognizer), (recognizer)) \
    CALL(const char*, devcodec_recognizer_metadata_text, (devcodec_recognizer_t* recognizer, const char* key), (recognizer, key)) \
    CALL(const devcodec_metadata_t*, devcodec_recognizer_metadata, (devcodec_recognizer_t* recognizer, const char* key), (recognizer, key)) \
    CALL(devcodec_track_t*, devcodec_track_create, (int media_type), (media_type)) \
    CALL(devcodec_track_t*, devcodec_track_from_stream, (devcodec_stream_t* stream), (stream)) \
    CALL(int, devcodec_track_set_param, (devcodec_track_t* track, int key, int64_t value), (track, key, value)) \
    CALL(int64_t, devcodec_track_param, (devcodec_track_t* track, int key), (track, key)) \
    CALL(int64_t, devcodec_track_queue_size, (devcodec_track_t* track), (track)) \
    CALL(int, devcodec_track_push_frame, (devcodec_track_t* track, void* frame), (track, frame)) \
    CALL(void, devcodec_track_release, (devcodec_track_t* track), (track)) \
    CALL(void*, devcodec_silent_frame_create, (int sample_format, int sample_rate, int channels, int samples), (sample_format, sample_rate, channels, samples)) \
    CALL(void, devcodec_silent_frame_release, (void* frame), (frame)) \
    CALL(devcodec_tag_writer_t*, devcodec_tag_writer_create, (void), ()) \
    CALL(void, devcodec_tag_writer_release, (devcodec_tag_writer_t* writer), (writer)) \
    CALL(int, devcodec_tag_writer_open, (devcodec_tag_writer_t* writer, const uint32_t* path, int length), (writer, path, length)) \
    CALL(int, devcodec_tag_writer_begin, (devcodec_tag_writer_t* writer), (writer)) \
    CALL(int, devcodec_tag_writer_set_text, (devcodec_tag_writer_t* writer, int slot, const uint32_t* text, int length), (writer, slot, text, length)) \
    CALL(int, devcodec_tag_writer_set_picture, (devcodec_tag_writer_t* writer, const unsigned char* bytes, uint32_t length), (writer, bytes, length)) \
    CALL(int, devcodec_tag_writer_commit, (devcodec_tag_writer_t* writer), (writer)) \
    CALL(void, devcodec_tag_writer_close, (devcodec_tag_writer_t* writer), (writer)) \
    CALL(devcodec_stream_t*, devcodec_stream_open_url_interruptible, (const char* url, int flags, devcodec_interrupt_t* interrupt), (url, flags, interrupt)) \
    CALL(devcodec_stream_t*, devcodec_stream_cache_in_memory, (devcodec_stream_t* stream), (stream)) \
    CALL(devcodec_stream_t*, devcodec_stream_cache_in_file, (devcodec_stream_t* stream, const char* path, int flags), (stream, path, flags)) \
    CALL(int, devcodec_stream_set_buffer, (devcodec_stream_t* stream, int which, int64_t bytes), (stream, which, bytes)) \
    CALL(devcodec_param_t*, devcodec_param_create, (void), ()) \
    CALL(void, devcodec_param_release, (devcodec_param_t* param), (param)) \
    CALL(int, devcodec_param_set_int, (devcodec_param_t* param, const char* name, int64_t value), (param, name, value)) \
    CALL(int, devcodec_param_set_pair, (devcodec_param_t* param, const char* name, int64_t first, int64_t second), (param, name, first, second)) \
    CALL(int, devcodec_param_set_text, (devcodec_param_t* param, const char* name, const char* text), (param, name, text)) \
    CALL(int, devcodec_param_set_doubles, (devcodec_param_t* param, const char* name, const double* values, int count), (param, name, values, count)) \
    CALL(int, devcodec_param_set_source, (devcodec_param_t* param, const char* name, devcodec_stream_t* stream), (param, name, stream)) \
    CALL(int, devcodec_param_select_watermark, (devcodec_param_t* param, int slot), (param, slot)) \
    CALL(int, devcodec_param_select_audio, (devcodec_param_t* param, int slot), (param, slot)) \
    CALL(int, devcodec_param_add_chapter, (devcodec_param_t* param, int64_t start, int64_t length, const char* title), (param, start, length, title)) \
    CALL(int, devcodec_param_get_int, (const devcodec_param_t* param, const char* name, int64_t* value), (param, name, value)) \
    CALL(int, devcodec_param_get_pair, (const devcodec_param_t* param, const char* name, int64_t* first, int64_t* second), (param, name, first, second)) \
    CALL(const char*, devcodec_param_get_text, (const devcodec_param_t* param, const char* name), (param, name)) \
    CALL(int, devcodec_param_chapter_count, (const devcodec_param_t* param), (param)) \
    CALL(int, devcodec_param_chapter, (const devcodec_param_t* param, int index, int64_t* start, int64_t* length, const char** title), (param, index, start, length, title))

// What the module is handed when it loads: the one worker client of the
// library that loaded it.
struct InProcessHost
{
    // The only host service: the module's ravel::opensInWorker calls through this pointer. The
    // entry refuses a host whose pointer is null, so the module never stores a host it cannot
    // call.
    bool (*opensInWorker)(ReadStream* stream);
};

// What the module answers with: its entry for each call, and the prober and
// the sound of a stream no worker can be given (a web address's).
struct InProcessCalls
{
// Turns one list line into one field. For example, CALL(int, devcodec_converter_start,
// (devcodec_converter_t* converter), (converter)) becomes
// int(*devcodec_converter_start)(devcodec_converter_t* converter); the argument list is dropped.
#define RAVEL_IN_PROCESS_SLOT(Result, name, parameters, arguments) Result(*name) parameters;
    // One pointer field per call, in list order. The two extra slots that follow are not C calls,
    // so they have no forwarders and sit after the generated fields.
    RAVEL_IN_PROCESS_CALLS(RAVEL_IN_PROCESS_SLOT)
#undef RAVEL_IN_PROCESS_SLOT
    std::shared_ptr<Prober> (*openLocalProber)(ReadStream* stream, bool* opened);
    // Null when the stream has no sound this decodes.
    std::unique_ptr<SoundFrames> (*openLocalSound)(ReadStream* stream);
};

// Only a file name: the library puts it beside its own location before opening it with dlopen, and
// the same name appears in the message printed when loading fails.
constexpr const char* kInProcessModuleName = "libRavelCodecInProcess.so";
// Must match the extern "C" function defined in the module, ravel_codec_in_process, because dlsym
// looks the entry up by exactly this string. Its type is InProcessEntry.
constexpr const char* kInProcessEntryName = "ravel_codec_in_process";
using InProcessEntry = const InProcessCalls* (*)(const InProcessHost* host);

} // namespace ravel
