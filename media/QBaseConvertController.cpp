/*
 * Turns the QBaseConverterInfo record into codec settings. Each public set* entry wraps the
 * codec's raw parameter block in a QCodecParamWriter, and the write* methods store output,
 * watermark, audio background and chapter values in it by name. Chapters are read from the input
 * file through a prober and clipped to the trim window, while audio tags are written straight into
 * the output file. The controller counts references and deletes itself when release brings the
 * count to 0. Several hooks return fixed values.
 */
#include "QBaseConvertController.h"

#include "QCodecParamWriter.h"
#include "QSubMediaManagers.h"

#include <cstdint>

namespace {

constexpr int kDefaultSampleRate = 44100;
constexpr int kDefaultChannels = 2;
// Chapter times are given in percent of the playback rate.
constexpr long long kRateScale = 100;

int countOf(const QBaseSubMediaManager* manager)
{
    return manager ? qMax(0, manager->mediaCount()) : 0;
}

bool turnsSides(const TK_MEDIA_COM::QCropSettings& crop)
{
    // Mode 2 with a quarter turn (90, 270 or -90) swaps width and height; a turn of 180 doesn't.
    return crop.nCropMode == 2 && crop.nRotation % 180 != 0;
}

QVector<double> rectOf(const double* rect)
{
    // rect must hold at least four values.
    return {rect[0], rect[1], rect[2], rect[3]};
}

} // namespace

QBaseConvertController::QBaseConvertController()
{
    setConverterInfo(new QBaseConverterInfo);
}

QBaseConvertController::~QBaseConvertController()
{
    // A borrowed record is left for its owner.
    if (!m_borrowedInfo)
        delete m_info;
}

int QBaseConvertController::addRef()
{
    return ++m_refCount;
}

int QBaseConvertController::release()
{
    // The caller must not touch the object once this returns 0.
    const int count = --m_refCount;
    if (count == 0)
        delete this;
    return count;
}

void QBaseConvertController::setConverterInfo(QBaseConverterInfo* info)
{
    // Passing null or the current record changes nothing, so the current record is never deleted
    // under itself.
    if (!info || info == m_info)
        return;
    // Replacing a record deletes it unless it is borrowed, then sets the flag, so every record set
    // after a replacement counts as borrowed and is never deleted here.
    if (m_info) {
        if (!m_borrowedInfo)
            delete m_info;
        m_borrowedInfo = true;
    }
    m_info = info;
}

QBaseConverterInfo* QBaseConvertController::converterInfo() const
{
    return m_info;
}

bool QBaseConvertController::setOutputParamConfig(void* param)
{
    if (!param)
        return false;
    // The pointer must really be a devcodec_param_t; every value is written through the writer.
    QCodecParamWriter writer(static_cast<devcodec_param_t*>(param));
    return writeOutputParams(writer);
}

bool QBaseConvertController::setWatarmarkerConfig(void* param)
{
    if (!param)
        return false;
    QCodecParamWriter writer(static_cast<devcodec_param_t*>(param));
    return writeWatermarks(writer);
}

bool QBaseConvertController::setChapter(void* param)
{
    if (!param)
        return false;
    QCodecParamWriter writer(static_cast<devcodec_param_t*>(param));
    return writeChapters(writer);
}

bool QBaseConvertController::writeOutputParams(QCodecParamWriter& writer) const
{
    if (!m_info)
        return false;
    // A lossless copy takes no encoding settings, so nothing is written and the call still
    // succeeds.
    if (m_info->bLossless)
        return true;
    const auto& video = m_info->videoParam;
    const auto& audio = m_info->audioParam;
    const quint32 videoId = converterVideoEncFormatID();
    const quint32 audioId = converterAudioEncFormatID();
    // For re-encoded rm output the converter ids give H264 and AAC here.
    writer.setPair("codec_ids", videoId, audioId);
    if (videoId == kH264)
        writer.setPair("video_profile", 2, 66);
    else if (videoId == kHevc)
        writer.setPair("video_profile", 2, 1);
    writer.setInt("multithread", 1);
    writer.setInt("fast_start", 1);
    if (audioId == kAac)
        writer.setText("audio_encoder", "aac");

    if (video.nWidth && video.nHeight)
        writer.setPair("video_size", video.nWidth, video.nHeight);
    // A rate in hundredths wins, so 2997 is written as 2997/100, that is 29.97 frames a second;
    // otherwise the numerator and denominator are used.
    if (video.nFrameRate100)
        writer.setPair("frame_rate", video.nFrameRate100, 100);
    else if (video.nFrameRateNum)
        writer.setPair("frame_rate", video.nFrameRateNum, video.nFrameRateDen);
    // A quality of 0 or kNoFormat falls back to the alternative value, which is written as a
    // bitrate.
    if (video.nQuality && video.nQuality != TK_MEDIA_COM::kNoFormat)
        writer.setInt("video_quality", video.nQuality);
    else if (video.nAltQuality)
        writer.setInt("video_bitrate", video.nAltQuality);
    // Audio is the other way round: a bitrate when one is set, otherwise the alternative value as
    // a quality.
    if (audio.nBitrate && audio.nBitrate != TK_MEDIA_COM::kNoFormat)
        writer.setInt("audio_bitrate", audio.nBitrate);
    else if (audio.nAltBitrate)
        writer.setInt("audio_quality", audio.nAltBitrate);

    // A missing channel count or sample rate defaults to 2 or 44100.
    writer.setInt("channels", audio.nChannels ? audio.nChannels : kDefaultChannels);
    writer.setInt("sample_rate", audio.nSampleRate ? audio.nSampleRate : kDefaultSampleRate);
    if (audio.nBitsPerSample == 32) {
        writer.setInt("sample_format", 2);
        // 32-bit output rewrites the codec pair with PCM32 in place of PCM16. Bit depths other
        // than 16, 24 and 32 write no sample format.
        if (audioId == kPcm16)
            writer.setPair("codec_ids", videoId, kPcm32);
    } else if (audio.nBitsPerSample == 24) {
        writer.setInt("sample_format", 2);
    } else if (audio.nBitsPerSample == 16) {
        writer.setInt("sample_format", 1);
    }

    const auto& effect = m_info->audioEffect;
    writer.setInt("volume", effect.nVolume);
    writer.setInt("audio_speed", effect.nRate);
    // Audio and video speed share nRate, so both streams keep the same length.
    writer.setInt("video_speed", effect.nRate);
    writer.setInt("pitch", effect.nPitch);
    writer.setInt("audio_effects", 1);

    const auto& crop = m_info->crop;
    const bool turned = turnsSides(crop);
    // A quarter turn in mode 2 writes the source size swapped.
    writer.setPair("crop_source_size", turned ? crop.nHeight : crop.nWidth, turned ? crop.nWidth : crop.nHeight);
    writer.setInt("rotation", crop.nRotation);
    writer.setInt("flip", crop.nFlip);
    // This branch excludes mode 2, so turned is false in it and the output size is written as
    // width, then height.
    if (crop.nCropSwitch && crop.nCropFlag == 1 && crop.nCropMode != 2) {
        writer.setPair("crop_output_size", turned ? video.nHeight : video.nWidth, turned ? video.nWidth : video.nHeight);
        writer.setPair("crop_fill", 0, crop.nBackgroundColor);
        writer.setDoubles("crop_rect", rectOf(crop.secondRect));
    } else {
        // Mode 2 always writes 0 as the first fill value; the other modes write the crop switch.
        writer.setPair("crop_fill", crop.nCropMode == 2 ? 0 : crop.nCropSwitch, crop.nBackgroundColor);
        writer.setDoubles("crop_rect", rectOf(crop.firstRect));
    }

    const auto& videoEffect = m_info->videoEffect.values;
    writer.setDoubles("video_effects", {double(videoEffect[0]), double(videoEffect[1]), double(videoEffect[2]),
                                        double(videoEffect[3]), double(videoEffect[4])});

    const auto& selection = m_info->subtitleValue;
    writer.setPair("subtitle_selection", selection.nFirstValue, selection.nSecondValue);
    // nSelectedIndex counts from 1 with the embedded streams first: with 3 embedded, 2 selects
    // stream 1, 4 burns in, and 5 or more uses the subtitle file.
    if (selection.nSelectedIndex <= selection.nEmbeddedCount)
        writer.setInt("subtitle_stream", selection.nSelectedIndex - 1);
    else if (selection.nSelectedIndex == selection.nEmbeddedCount + 1)
        writer.setInt("subtitle_burn_in", 1);
    else
        writer.setText("subtitle_file", selection.fileName);

    const auto& subtitles = m_info->subtitleSettings;
    writer.setInt("subtitle_style", subtitles.nStyle);
    writer.setPair("subtitle_scale", subtitles.nScaleX, subtitles.nScaleY);
    // Milliseconds times 1000 gives microseconds; the 64-bit cast keeps large delays from
    // overflowing int.
    writer.setInt("subtitle_delay", static_cast<long long>(subtitles.nDelayMs) * 1000);
    // A leading '@' is dropped from the title.
    writer.setText("title", subtitles.title.startsWith('@') ? subtitles.title.mid(1) : subtitles.title);
    const int* v = subtitles.values;
    // The values are reordered as 1-4, then 0, then 5-7; values 8 and 9 are thousandths, so 1500
    // becomes 1.5.
    writer.setDoubles("subtitle_layout", {double(v[1]), double(v[2]), double(v[3]), double(v[4]), double(v[0]),
                                          double(v[5]), double(v[6]), double(v[7]), v[8] / 1000.0, v[9] / 1000.0});
    return true;
}

bool QBaseConvertController::writeWatermarks(QCodecParamWriter& writer) const
{
    if (!m_info)
        return false;
    if (m_info->bLossless)
        return true;
    // The watermark count is the larger of the two lists plus the presets, not their sum, because
    // both lists use the same slots.
    writer.setInt("watermark_count", WatermakerCount());
    writer.setInt("audio_background_count", AudioBgCount());
    const int watermarkOffset = frontPresetWatermakerCount();
    // Image and text watermarks share the slot numbers.
    for (QBaseSubMediaManager* manager :
         {static_cast<QBaseSubMediaManager*>(m_info->imageWatarmarkManager()),
          static_cast<QBaseSubMediaManager*>(m_info->textWatarmarkManager())}) {
        for (int i = 0; i < countOf(manager); ++i) {
            writer.selectWatermark(watermarkOffset + i);
            manager->refreshMediaConfig(&writer, manager->findMedia(i));
        }
    }
    QAudioSubMediaManager* audio = m_info->audioBgManager();
    for (int i = 0; i < countOf(audio); ++i) {
        // Audio backgrounds follow the preset ones.
        writer.selectAudio(frontPresetAudioBgCount() + i);
        audio->refreshMediaConfig(&writer, audio->findMedia(i));
    }
    writer.selectWatermark(-1);
    return true;
}

bool QBaseConvertController::writeChapters(QCodecParamWriter& writer) const
{
    // Sources given by handles return false before any probing.
    if (!m_info || m_info->hasSourceHandles())
        return false;
    devcodec_prober_t* prober = devcodec_prober_create(-1);
    const bool opened = devcodec_prober_open_file(prober, m_info->inputPath.toUtf8().constData())
        && (!m_info->bItemSelect
            || devcodec_prober_select_image(prober, static_cast<int>(m_info->subtitleValue.nFirstValue)));
    // A file that can't be opened, or an image that can't be selected, yields no chapters but
    // still returns true.
    const int count = opened ? devcodec_prober_chapter_count(prober) : 0;
    // Chapter times are divided by the speed in percent, and a rate of 0 counts as 100; lossless
    // copies ignore the speed.
    const quint32 rate = m_info->audioEffect.nRate ? m_info->audioEffect.nRate : kRateScale;
    const long long base = m_info->bLossless ? kRateScale : rate;
    const long long windowStart = m_info->trim.nStart;
    const long long windowLength = m_info->trim.nLength;
    // A trim length of 0 or less means the window runs to the end.
    const long long windowEnd = windowLength > 0 ? windowStart + windowLength : -1;
    for (int i = 0; i < count; ++i) {
        int64_t start = 0;
        int64_t length = 0;
        const char* title = nullptr;
        devcodec_prober_chapter(prober, i, &start, &length, &title);
        // A chapter whose end, scaled, would pass 64 bits is no file's; within it
        // every sum and scaling below fits.
        long long end = 0;
        long long scaledEnd = 0;
        // Since start and length are each at most end, start*100 and length*100 fit once end*100
        // does.
        if (start < 0 || length < 0 || __builtin_add_overflow(start, length, &end)
            || __builtin_mul_overflow(end, kRateScale, &scaledEnd))
            continue;
        // A chapter starting before the window keeps its part inside it and starts at 0. With a
        // window of 10+20, chapter 5-15 becomes start 0, length 5, and chapter 5-45 is cut to the
        // window's 20.
        if (start < windowStart) {
            if (end < windowStart)
                continue;
            length = end - windowStart;
            if (windowEnd >= 0 && end > windowEnd)
                length = windowLength;
            start = 0;
        } else {
            // Other chapters move back by the window start and are cut at its end: chapter 25-40
            // becomes start 15, length 5.
            if (windowEnd >= 0 && start > windowEnd)
                continue;
            if (windowEnd >= 0 && end > windowEnd)
                length = windowEnd - start;
            start -= windowStart;
        }
        // A length of 0, as for a chapter ending where the window begins, is dropped.
        if (length <= 0)
            continue;
        // Untitled chapters are named by their 1-based index.
        const QByteArray name = title && *title ? QByteArray(title) : QByteArray("Chapter ") + QByteArray::number(i + 1);
        // At rate 200, a start of 15 becomes 15*100/200 = 7.
        writer.addChapter(start * kRateScale / base, length * kRateScale / base, name);
    }
    // The prober is released on every path, whether or not the file was opened.
    devcodec_prober_release(prober);
    return true;
}

bool QBaseConvertController::setAudioTag()
{
    if (!m_info)
        return false;
    // Tag slot -> index of the tag text in the record; -1: none.
    static const int kTextOfSlot[] = {0, 1, 4, 5, 7, 6, 10, 12, -1, -1, 2, 3, 9, 11};
    constexpr int kPictureSlot = 9;
    const QVector<uint> path = m_info->outputPath.toUcs4();
    devcodec_tag_writer_t* writer = devcodec_tag_writer_create();
    // An output that can't be opened for tags is not an error: nothing is written and true is
    // returned.
    if (devcodec_tag_writer_open(writer, path.constData(), path.size()) != 0) {
        devcodec_tag_writer_release(writer);
        return true;
    }
    devcodec_tag_writer_begin(writer);
    const TK_MEDIA_COM::QAudioTagSetting& tags = m_info->audioTags;
    // The table has 14 entries, so kTextCount must not exceed 14.
    for (int slot = 0; slot < TK_MEDIA_COM::QAudioTagSetting::kTextCount; ++slot) {
        if (slot == kPictureSlot) {
            // The cover bytes take precedence over text 13 as the picture.
            const QByteArray& picture = tags.cover.isEmpty() ? tags.texts[13] : tags.cover;
            if (!picture.isEmpty())
                devcodec_tag_writer_set_picture(writer, reinterpret_cast<const unsigned char*>(picture.constData()),
                                                static_cast<uint32_t>(picture.size()));
            continue;
        }
        const int index = kTextOfSlot[slot];
        // Slots mapped to -1 and empty texts are skipped.
        if (index < 0 || tags.texts[index].isEmpty())
            continue;
        // Tag texts are stored as UTF-8 and passed on as UCS-4.
        const QVector<uint> text = QString::fromUtf8(tags.texts[index]).toUcs4();
        devcodec_tag_writer_set_text(writer, slot, text.constData(), text.size());
    }
    devcodec_tag_writer_commit(writer);
    devcodec_tag_writer_close(writer);
    devcodec_tag_writer_release(writer);
    return true;
}

// This and the next two effect hooks accept the block without reading it and report success.
bool QBaseConvertController::setVideoEffect(void*)
{
    return true;
}

bool QBaseConvertController::setAudioEffect(void*)
{
    return true;
}

bool QBaseConvertController::setAdvancedEffectConfig(void*)
{
    return true;
}

bool QBaseConvertController::isCreateSConverter() const
{
    return isLesslossConverter();
}

QString QBaseConvertController::outFileFormat() const
{
    return m_info ? m_info->outputFormat : QString();
}

quint32 QBaseConvertController::videoEncFormatID() const
{
    return m_info ? m_info->videoParam.nFormatID : TK_MEDIA_COM::kNoFormat;
}

quint32 QBaseConvertController::audioEncFormatID() const
{
    return m_info ? m_info->audioParam.nFormatID : TK_MEDIA_COM::kNoFormat;
}

bool QBaseConvertController::hasReencodedRm() const
{
    // Re-encoded rm output is produced as mp4 with H264 and AAC; a lossless rm copy stays rm.
    return m_info && m_info->outputFormat == QLatin1String("rm") && !m_info->bLossless;
}

QString QBaseConvertController::converterFileFormat() const
{
    QString format = outFileFormat();
    if (hasReencodedRm())
        format = QStringLiteral("mp4");
    const quint32 videoId = videoEncFormatID();
    // VP8, VP9 and AV1 in mp4 switch the container to mov.
    if (format == QLatin1String("mp4") && (videoId == kVp8 || videoId == kVp9 || videoId == kAv1))
        format = QStringLiteral("mov");
    return format;
}

quint32 QBaseConvertController::converterVideoEncFormatID() const
{
    return hasReencodedRm() ? kH264 : videoEncFormatID();
}

quint32 QBaseConvertController::converterAudioEncFormatID() const
{
    return hasReencodedRm() ? kAac : audioEncFormatID();
}

int QBaseConvertController::WatermakerCount() const
{
    if (!m_info)
        return 0;
    return qMax(countOf(m_info->imageWatarmarkManager()), countOf(m_info->textWatarmarkManager()))
        + frontPresetWatermakerCount();
}

int QBaseConvertController::AudioBgCount() const
{
    if (!m_info)
        return 0;
    return countOf(m_info->audioBgManager()) + frontPresetAudioBgCount();
}

int QBaseConvertController::frontPresetWatermakerCount() const
{
    // With no preset slots here, user watermarks and audio backgrounds start at slot 0.
    return 0;
}

int QBaseConvertController::frontPresetAudioBgCount() const
{
    return 0;
}

int QBaseConvertController::splitConvertTime(long long&, long long&) const
{
    // Leaves both arguments untouched and returns 0.
    return 0;
}

bool QBaseConvertController::isLesslossConverter() const
{
    return m_info && m_info->bLossless;
}

void QBaseConvertController::setIsMergConverter(bool merge)
{
    m_merge = merge;
}

bool QBaseConvertController::getIsMergConverter() const
{
    return m_merge;
}

bool QBaseConvertController::isEmbeddedSubtitles() const
{
    // Always false, whatever setEmbedSubtitlesData stored.
    return false;
}

QByteArray QBaseConvertController::getEmbedSubtitlesData() const
{
    return m_embeddedSubtitles;
}

void QBaseConvertController::setEmbedSubtitlesData(const unsigned char* data, unsigned int size)
{
    // Null data clears the store; otherwise size bytes are copied, so data must hold that many.
    m_embeddedSubtitles.clear();
    if (data)
        m_embeddedSubtitles = QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size));
}

bool QBaseConvertController::IsUTF8(const char* text)
{
    // Null gives false, and an empty string gives true.
    if (!text)
        return false;
    const auto* byte = reinterpret_cast<const unsigned char*>(text);
    while (*byte) {
        int continuation = 0;
        // The lead byte gives the number of continuation bytes: 0xxxxxxx none, 110xxxxx one,
        // 1110xxxx two, 11110xxx three, and any other lead fails. For C3 A9, C3 & E0 is C0 so one
        // continuation follows, and A9 & C0 is 80, which passes.
        if (*byte < 0x80)
            continuation = 0;
        else if ((*byte & 0xE0) == 0xC0)
            continuation = 1;
        else if ((*byte & 0xF0) == 0xE0)
            continuation = 2;
        else if ((*byte & 0xF8) == 0xF0)
            continuation = 3;
        else
            return false;
        ++byte;
        for (int i = 0; i < continuation; ++i, ++byte) {
            if ((*byte & 0xC0) != 0x80) // also stops at the terminating 0
                return false;
        }
    }
    return true;
}
