#pragma once

#include <QStringList>

class QString;
class QWidget;

// The gallery pages of the attachment player: "player-video" (a clip playing
// from 1 s), "player-paused" (paused at 1 s with the volume pop-up open) and
// "player-voice" (a voice note playing with its wave). The clips are made by
// the ffmpeg tool. Null for another name.
QWidget* createPlayerPage(const QString& name);

// A clip made once by the ffmpeg tool with the arguments before the output path.
QString makeGalleryClip(const QString& name, const QStringList& arguments);
