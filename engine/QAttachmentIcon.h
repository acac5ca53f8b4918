#pragma once

#include <QString>

// The resource picture of a message attachment kind (TK_ENGINE::AttachmentKind):
// voice messages, calls, video, audio, pictures, contact cards and locations have
// one; every other kind gives an empty path. With alternative set a voice message
// gets its second picture. Only builds the path.
QString getAttachmentIconPath(int type, bool alternative);
