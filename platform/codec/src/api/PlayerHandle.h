#pragma once

// The player handles of ravel_codec.h, shared by the files of C calls.

#include "Player.h"
#include "PlayerEngine.h"
#include "SyntheticPlayer.h"
#include "InterruptHandle.h"
#include "ravel_codec.h"

#include <memory>

// The overlay objects of a synthetic player, living as long as it.
struct devcodec_watermark
{
    ravel::SyntheticPlayer* player = nullptr;
};

struct devcodec_audio_background
{
    ravel::SyntheticPlayer* player = nullptr;
};

struct devcodec_player
{
    explicit devcodec_player(std::unique_ptr<ravel::Player> engine) : file(engine.get()), player(std::move(engine))
    {
    }
    explicit devcodec_player(std::unique_ptr<ravel::SyntheticPlayer> engine)
        : synthetic(engine.get()), watermark{engine.get()}, background{engine.get()}, player(std::move(engine))
    {
    }

    ravel::Player* file = nullptr;               // the engine of a file player
    ravel::SyntheticPlayer* synthetic = nullptr; // the engine of a synthetic player
    devcodec_watermark watermark;
    devcodec_audio_background background;
    std::unique_ptr<ravel::PlayerEngine> player;
    struct devcodec_interrupt interrupt{player->interruptFlag()};
};
