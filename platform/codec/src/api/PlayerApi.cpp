// The C calls of players, their frames and their interrupts.

#include "ravel_codec.h"

#include "InProcessHost.h"
#include "Player.h"
#include "PlayerHandle.h"
#include "PlayerRetirement.h"
#include "ReadStream.h"
#include "SyntheticPlayer.h"

#include <cstdlib>

namespace {

ravel::ReadStream* impl(devcodec_stream_t* stream)
{
    // A devcodec_stream_t is a ravel::ReadStream under the C name; the cast only reinterprets the
    // pointer.
    return reinterpret_cast<ravel::ReadStream*>(stream);
}

const ravel::FrameView* view(const void* frame)
{
    // Frames given to the frame calls below are FrameView objects, read through this cast.
    return static_cast<const ravel::FrameView*>(frame);
}

bool validPlane(const void* frame, int plane)
{
    // Only planes 0 to 2 exist, so plane 3 or -1 gives null data and a zero line size.
    return frame && plane >= 0 && plane < 3;
}

} // namespace

extern "C" {

devcodec_player_t* devcodec_player_create(int kind)
{
    // Any kind other than DEVCODEC_PLAYER_SYNTHETIC, unknown values included, makes a file Player.
    if (kind == DEVCODEC_PLAYER_SYNTHETIC)
        return new devcodec_player(std::make_unique<ravel::SyntheticPlayer>());
    return new devcodec_player(std::make_unique<ravel::Player>());
}

int devcodec_player_open_stream(devcodec_player_t* player, devcodec_stream_t* stream, int width, int height,
                                int /*reserved1*/, int /*reserved2*/)
{
    // The stream must pass opensInWorker before open is tried; width and height go to open as
    // given, and both reserved values are ignored.
    return player && stream && ravel::opensInWorker(impl(stream))
                   && player->player->open(impl(stream), width, height)
               ? 1
               : 0;
}

void devcodec_player_release(devcodec_player_t* player)
{
    // A file player may be inside a long decode: it ends in the background.
    // A synthetic player's tracks are the caller's, so it ends here.
    if (player && player->file) {
        // release gives up ownership without deleting, so the engine is owned only by the
        // unique_ptr handed to retire; without it, delete player below would destroy the engine
        // here as well.
        player->player.release();
        ravel::PlayerRetirement::retire(std::unique_ptr<ravel::Player>(player->file));
    }
    // For a synthetic player the engine is deleted with its handle, and the watermark, background
    // and interrupt pointers handed out from this handle end too.
    delete player;
}

int devcodec_player_decode_failed(devcodec_player_t* player)
{
    return player && player->player->decodeFailed() ? 1 : 0;
}

int devcodec_player_play(devcodec_player_t* player)
{
    return player && player->player->play() ? 1 : 0;
}

int devcodec_player_pause(devcodec_player_t* player)
{
    return player && player->player->pause() ? 1 : 0;
}

void devcodec_player_stop(devcodec_player_t* player)
{
    if (player)
        player->player->stop();
}

int devcodec_player_play_state(devcodec_player_t* player)
{
    return player && player->player->isPlaying() ? 1 : 0;
}

int64_t devcodec_player_duration(devcodec_player_t* player)
{
    return player ? player->player->duration() : 0;
}

int64_t devcodec_player_current_time(devcodec_player_t* player)
{
    return player ? player->player->currentTime() : 0;
}

int64_t devcodec_player_video_time(devcodec_player_t* player)
{
    // A null player answers INT64_MIN, not 0 as duration and current time do, so it stays apart
    // from a video time of zero.
    return player ? player->player->videoTime() : INT64_MIN;
}

int devcodec_player_is_end(devcodec_player_t* player)
{
    return player && player->player->atEnd() ? 1 : 0;
}

int devcodec_player_seek(devcodec_player_t* player, int64_t time)
{
    return player && player->player->seek(time) ? 1 : 0;
}

void devcodec_player_seek_begin(devcodec_player_t* player, int64_t window)
{
    if (player)
        player->player->seekBegin(window);
}

void devcodec_player_seek_end(devcodec_player_t* player)
{
    if (player)
        player->player->seekEnd();
}

int devcodec_player_frame_step(devcodec_player_t* player, int direction)
{
    return player && player->player->frameStep(direction) ? 1 : 0;
}

void devcodec_player_set_volume(devcodec_player_t* player, unsigned volume)
{
    if (player)
        player->player->setVolume(volume);
}

void devcodec_player_volume_update(devcodec_player_t* player, int holding)
{
    if (player)
        player->player->volumeUpdate(holding);
}

void devcodec_player_refresh_frame(devcodec_player_t* player)
{
    if (player)
        player->player->refreshFrame();
}

void devcodec_player_set_param(devcodec_player_t* player, int64_t value)
{
    // The value is only the PCM window; nothing else is set.
    if (player)
        player->player->setPcmWindow(value);
}

int devcodec_player_apply_open_param(devcodec_player_t* player, uint32_t value)
{
    return player && player->player->applyOpenParameter(value) ? 1 : 0;
}

int devcodec_player_has_video(devcodec_player_t* player)
{
    return player && player->player->hasVideo() ? 1 : 0;
}

int devcodec_player_has_audio(devcodec_player_t* player)
{
    return player && player->player->hasAudio() ? 1 : 0;
}

int devcodec_player_video_width(devcodec_player_t* player)
{
    return player ? player->player->videoWidth() : 0;
}

int devcodec_player_video_height(devcodec_player_t* player)
{
    return player ? player->player->videoHeight() : 0;
}

void devcodec_player_display_aspect(devcodec_player_t* player, int* numerator, int* denominator)
{
    if (player) {
        // The engine fills both outputs, and a null output is passed on to it.
        player->player->displayAspect(numerator, denominator);
        return;
    }
    // With no player, each output given is set to 0 and null outputs are skipped.
    if (numerator)
        *numerator = 0;
    if (denominator)
        *denominator = 0;
}

void devcodec_player_set_preview_callback(devcodec_player_t* player, devcodec_frame_callback callback, void* context)
{
    if (player)
        player->player->setPreviewCallback(callback, context);
}

void devcodec_player_set_original_callback(devcodec_player_t* player, devcodec_frame_callback callback,
                                           void* context)
{
    if (player)
        player->player->setOriginalCallback(callback, context);
}

unsigned char* devcodec_player_pcm_block(devcodec_player_t* player, int /*which*/)
{
    // The which value is ignored: every call asks the engine for its one PCM block.
    return player ? player->player->pcmBlock() : nullptr;
}

void devcodec_player_free_pcm_block(unsigned char* block)
{
    // Blocks are released with std::free, so whatever pcmBlock returns must come from malloc;
    // snapshots below follow the same rule.
    std::free(block);
}

unsigned char* devcodec_player_snapshot(devcodec_player_t* player, int width, int height, int /*reserved*/,
                                        int* length)
{
    // length is zeroed first so a null player leaves 0 in it; a null length is skipped here but
    // still passed on to snapshot.
    if (length)
        *length = 0;
    return player ? player->player->snapshot(width, height, length) : nullptr;
}

void devcodec_player_free_snapshot(unsigned char* image)
{
    std::free(image);
}

devcodec_interrupt_t* devcodec_player_interrupt_handle(devcodec_player_t* player)
{
    // The interrupt handle is a member of the player handle, so it is valid only until
    // devcodec_player_release.
    return player ? &player->interrupt : nullptr;
}

void devcodec_interrupt(devcodec_interrupt_t* interrupt, int on)
{
    // Any nonzero on sets the flag; it reaches the engine's flag taken from interruptFlag, which
    // streams opened for the player share.
    if (interrupt)
        interrupt->flag->store(on != 0);
}

int devcodec_frame_format(const void* frame)
{
    // A null frame answers -1, which the other frame calls mark with 0 or null.
    return frame ? view(frame)->format : -1;
}

int devcodec_frame_width(const void* frame)
{
    return frame ? view(frame)->width : 0;
}

int devcodec_frame_height(const void* frame)
{
    return frame ? view(frame)->height : 0;
}

const uint8_t* devcodec_frame_data(const void* frame, int plane)
{
    return validPlane(frame, plane) ? view(frame)->data[plane] : nullptr;
}

int devcodec_frame_line_size(const void* frame, int plane)
{
    return validPlane(frame, plane) ? view(frame)->lineSize[plane] : 0;
}

void devcodec_player_sound_written(devcodec_player_t* player, int64_t* samples, int64_t* audible)
{
    // Like display_aspect, the engine fills the outputs when there is a player, and with none each
    // output given is set to 0.
    if (player) {
        player->player->soundWritten(samples, audible);
        return;
    }
    if (samples)
        *samples = 0;
    if (audible)
        *audible = 0;
}

} // extern "C"
