/*
 * Replaces the widget's codec player with a new one opened on a caller's stream, resetting preview
 * size and open parameters first.
 */
#include "QStreamPlayWidget.h"

#include "ravel_codec.h"

QStreamPlayWidget::QStreamPlayWidget(QWidget* parent)
    : QBasePlayWidget(parent, true)
{
}

bool QStreamPlayWidget::setPlayStream(void* stream, int width, int height)
{
    // The old player is gone before the new one is tried, so a failed open leaves the widget with
    // no player.
    OnStop();
    setPreviewSizeOverride(QSize(0, 0));
    releasePlayer();
    setOpenParam(nullptr);
    setPreviewSizeOverride(QSize(width, height));
    devcodec_player_t* player = devcodec_player_create(-1);
    if (!stream
        || devcodec_player_open_stream(player, static_cast<devcodec_stream_t*>(stream), width, height, 0, 0) == 0) {
        devcodec_player_release(player);
        return false;
    }
    setPlayer(player);
    OpenFinishSet();
    return true;
}
