/*
 * Lists of overlay entries, one manager per kind, with the lists owning heap-allocated settings.
 * Each manager is reference counted. Its count starts at 1, and the release that brings it to zero
 * deletes the manager along with every entry. Each subclass's addMedia appends a default entry of
 * its kind. Its refreshMediaConfig writes one entry as named values to a QCodecParamWriter, and
 * skips the call for a null target, a null entry or an entry of another kind.
 */
#include "QSubMediaManagers.h"

#include "QCodecParamWriter.h"

namespace {

// Turns a pair into the two-element list that setDoubles takes.
QVector<double> pairOf(const QPair<double, double>& pair)
{
    return {pair.first, pair.second};
}

// Passes the source a codec stream handle gives, else a stream opened on path.
void setSourceOrPath(QCodecParamWriter* target, const char* name, devcodec_stream_t* stream, const QString& path)
{
    // A held stream wins even when a path is also set. A path is opened only for this call and
    // released once handed over. With neither a stream nor a path, no value is written for that
    // name.
    if (stream) {
        target->setSource(name, stream);
    } else if (!path.isEmpty()) {
        devcodec_stream_t* opened = devcodec_stream_open_file(path.toUtf8().constData(), 0);
        target->setSource(name, opened);
        devcodec_stream_release(opened);
    }
}

QByteArray withoutLeadingAt(const QString& text)
{
    // Example: "@Sans" becomes "Sans"; only one sign is dropped, so "@@Sans" becomes "@Sans".
    return (text.startsWith('@') ? text.mid(1) : text).toUtf8();
}

} // namespace

QBaseSubMediaManager::~QBaseSubMediaManager()
{
    // The destructor deletes the entries without clearing the list, since the list is destroyed
    // right after.
    qDeleteAll(m_media);
}

void QBaseSubMediaManager::clearMedia()
{
    qDeleteAll(m_media);
    m_media.clear();
}

TK_MEDIA_COM::QSubMediaSetting* QBaseSubMediaManager::addMedia()
{
    return nullptr;
}

TK_MEDIA_COM::QSubMediaSetting* QBaseSubMediaManager::findMedia(int index) const
{
    // Out-of-range indexes such as -1, or the count itself, give null rather than failing.
    return index >= 0 && index < m_media.size() ? m_media.at(index) : nullptr;
}

int QBaseSubMediaManager::mediaCount() const
{
    return m_media.size();
}

// The base writes nothing.
void QBaseSubMediaManager::refreshMediaConfig(QCodecParamWriter*, TK_MEDIA_COM::QSubMediaSetting*) {}

void QBaseSubMediaManager::addSubMedia(TK_MEDIA_COM::QSubMediaSetting* setting)
{
    if (setting)
        m_media.append(setting);
}

int QBaseSubMediaManager::addRef()
{
    return ++m_refCount;
}

int QBaseSubMediaManager::release()
{
    // The count starts at 1, so the creator's single release deletes the manager. The count is
    // returned from a local because members must not be read after delete.
    const int count = --m_refCount;
    if (count == 0)
        delete this;
    return count;
}

TK_MEDIA_COM::QSubMediaSetting* QImageSubMediaManager::addMedia()
{
    // The entry stays owned by the manager; callers edit it in place and must not delete it.
    auto* setting = new TK_MEDIA_COM::QImageWatermarkSettings;
    addSubMedia(setting);
    return setting;
}

TK_MEDIA_COM::QImageWatermarkSettings* QImageSubMediaManager::imageWatermark(int index) const
{
    return static_cast<TK_MEDIA_COM::QImageWatermarkSettings*>(findMedia(index));
}

void QImageSubMediaManager::refreshMediaConfig(QCodecParamWriter* target, TK_MEDIA_COM::QSubMediaSetting* setting)
{
    // The kind check is what makes the static_cast below valid.
    if (!target || !setting || setting->kind() != TK_MEDIA_COM::QSubMediaSetting::ImageWatermark)
        return;
    const auto& image = *static_cast<TK_MEDIA_COM::QImageWatermarkSettings*>(setting);
    setSourceOrPath(target, "image_source", image.imageStream.get(), image.imagePath);
    target->setInt("opacity", image.nOpacity);
    // The coordinates are truncated, so an x of 100.7 is sent as 100.
    target->setPair("position", static_cast<long long>(image.x), static_cast<long long>(image.y));
    target->setInt("blend", image.nBlend);
    target->setPair("anchor", image.anchor.first, image.anchor.second);
    target->setDoubles("scale", {image.scaleX, image.scaleY});
    target->setDoubles("percents", {double(image.percents[0]), double(image.percents[1]), double(image.percents[2])});
    target->setPair("edge_shadow", image.nEdge, image.nShadow);
    target->setPair("offset", image.offset.first, image.offset.second);
    target->setPair("flags", image.bFlag1, image.bFlag2);
    // Remainder keeps the dividend's sign, as the rotation record expects.
    const int rotation = image.bTurn180 ? (image.nRotation + 180) % 360 : image.nRotation;
    // Example: 270 with bTurn180 set gives 450 % 360 = 90, and -300 with it set gives -120.
    target->setPair("flag_rotation", image.bFlag3, rotation);
    // A fitted size sends size_mode together with fittedSize; otherwise only the plain size goes
    // and size_mode is not written.
    if (image.bFittedSize) {
        target->setInt("size_mode", image.nSizeMode);
        target->setDoubles("size", pairOf(image.fittedSize));
    } else {
        target->setDoubles("size", pairOf(image.size));
    }
    target->setDoubles("origin", pairOf(image.origin));
    target->setPair("range1", image.range1.first, image.range1.second);
    target->setPair("range2", image.range2.first, image.range2.second);
    target->setInt("flag4", image.bFlag4);
    target->setDoubles("rect", {image.rect[0], image.rect[1], image.rect[2], image.rect[3]});
    setSourceOrPath(target, "mask_source", image.maskStream.get(), image.maskPath);
}

TK_MEDIA_COM::QSubMediaSetting* QTextSubMediaManager::addMedia()
{
    auto* setting = new TK_MEDIA_COM::QTextWatermarkSettings;
    addSubMedia(setting);
    return setting;
}

TK_MEDIA_COM::QTextWatermarkSettings* QTextSubMediaManager::textWatermark(int index) const
{
    return static_cast<TK_MEDIA_COM::QTextWatermarkSettings*>(findMedia(index));
}

void QTextSubMediaManager::refreshMediaConfig(QCodecParamWriter* target, TK_MEDIA_COM::QSubMediaSetting* setting)
{
    if (!target || !setting || setting->kind() != TK_MEDIA_COM::QSubMediaSetting::TextWatermark)
        return;
    const auto& text = *static_cast<TK_MEDIA_COM::QTextWatermarkSettings*>(setting);
    target->setText("text", text.text.toUtf8());
    target->setInt("opacity", text.nOpacity);
    target->setPair("position", static_cast<long long>(text.x), static_cast<long long>(text.y));
    target->setPair("flags", text.bFlag1, text.bFlag2);
    target->setText("font_family", withoutLeadingAt(text.fontFamily));
    // font_file is written only when one is set, so an empty value never replaces the family.
    if (!text.fontFile.isEmpty())
        target->setText("font_file", text.fontFile.toUtf8());
    target->setInt("font_size", text.nFontSize);
    // The bool styles go out as 0.0 or 1.0.
    target->setDoubles("styles", {double(text.styles[0]), double(text.styles[1]), double(text.styles[2]),
                                  double(text.styles[3])});
    target->setInt("align", text.nAlign);
    target->setDoubles("colors", {double(text.colors[0]), double(text.colors[1]), double(text.colors[2])});
    target->setDoubles("values", {text.values[0], text.values[1], text.values[2], text.values[3]});
    if (text.bFittedSize) {
        target->setInt("size_mode", text.nSizeMode);
        target->setDoubles("size", pairOf(text.fittedSize));
    } else {
        target->setDoubles("size", pairOf(text.size));
    }
}

TK_MEDIA_COM::QSubMediaSetting* QAudioSubMediaManager::addMedia()
{
    auto* setting = new TK_MEDIA_COM::QAudioBackgroundSettings;
    addSubMedia(setting);
    return setting;
}

TK_MEDIA_COM::QAudioBackgroundSettings* QAudioSubMediaManager::audioBackgroundWatermark(int index) const
{
    return static_cast<TK_MEDIA_COM::QAudioBackgroundSettings*>(findMedia(index));
}

void QAudioSubMediaManager::refreshMediaConfig(QCodecParamWriter* target, TK_MEDIA_COM::QSubMediaSetting* setting)
{
    if (!target || !setting || setting->kind() != TK_MEDIA_COM::QSubMediaSetting::AudioBackground)
        return;
    const auto& audio = *static_cast<TK_MEDIA_COM::QAudioBackgroundSettings*>(setting);
    setSourceOrPath(target, "audio_source", audio.audioStream.get(), audio.audioPath);
    target->setInt("loop", audio.bLoop);
    // mix is always 1, whatever the settings hold.
    target->setInt("mix", 1);
    // Mute overrides the level: a volume of 80 with bMute set is sent as 0.
    target->setInt("volume", audio.bMute ? 0 : audio.nVolume);
    target->setPair("fade", audio.fade.first, audio.fade.second);
    target->setPair("window", audio.window.first, audio.window.second);
    target->setPair("offset", audio.nOffset, audio.nOffsetKind);
    // Both lists are sent whole; setEqInfo and resetEq keep them the same length.
    target->setDoubles("eq_frequencies", audio.eqFrequencies);
    target->setDoubles("eq_gains", audio.eqGains);
}
