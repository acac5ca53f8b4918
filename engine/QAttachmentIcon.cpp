/*
 * Maps each attachment kind to a resource-relative picture in a switch and prepends the resource
 * folder. Kinds outside the switch give null, which becomes an empty QString.
 */
#include "QAttachmentIcon.h"

#include "QEngineDefine.h"
#include "QTKProjectPath.h"

namespace {

const char* pictureOf(int type, bool alternative)
{
    switch (type) {
    case TK_ENGINE::AttachmentVoiceMessage:
        // alternative affects only voice messages; every other kind ignores it.
        return alternative ? "/image/icon/file/voice_chat_r.png" : "/image/icon/file/voice_chat.png";
    case TK_ENGINE::AttachmentVideoCall: return "/image/icon/file/video_call.png";
    case TK_ENGINE::AttachmentVoiceCall: return "/image/icon/file/voice_call.png";
    case TK_ENGINE::AttachmentVideo: return "/image/icon/message/video_icon.png";
    case TK_ENGINE::AttachmentAudio: return "/image/icon/message/music_icon.png";
    case TK_ENGINE::AttachmentImage: return "/image/icon/message/photo_icon.png";
    case TK_ENGINE::AttachmentContactCard: return "/image/icon/file/head.png";
    case TK_ENGINE::AttachmentLocation: return "/image/icon/file/location.png";
    default: return nullptr;
    }
}

} // namespace

QString getAttachmentIconPath(int type, bool alternative)
{
    const char* picture = pictureOf(type, alternative);
    // The resource path is read on every call, not cached.
    return picture ? QTKProjectPath::getResourcePath() + QLatin1String(picture) : QString();
}
