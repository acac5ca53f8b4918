#pragma once

// Describes one conversion task to a converter thread: turns the converter
// info into the codec library's output settings and answers which container
// and codecs the task writes. Counted; derived controllers describe other
// kinds of task.

#include "QBaseConverterInfo.h"

#include <QByteArray>
#include <atomic>

class QCodecParamWriter;

class QBaseConvertController
{
public:
    // Codec ids the controller names itself (the codec library's numbers).
    static constexpr quint32 kH264 = 28;
    static constexpr quint32 kMJpeg = 8;
    static constexpr quint32 kVp8 = 141;
    static constexpr quint32 kVp9 = 169;
    static constexpr quint32 kHevc = 0x48323635; // "H265"
    static constexpr quint32 kAv1 = 0x41563120; // "AV1 "
    static constexpr quint32 kPcm16 = 0x10000;
    static constexpr quint32 kPcm32 = 0x10008;
    static constexpr quint32 kMp3 = 86017;
    static constexpr quint32 kAac = 86018;

    QBaseConvertController();
    virtual ~QBaseConvertController();
    QBaseConvertController(const QBaseConvertController&) = delete;
    QBaseConvertController& operator=(const QBaseConvertController&) = delete;

    int addRef();
    int release();

    // Null and the current info are ignored; an info set here stays the caller's.
    virtual void setConverterInfo(QBaseConverterInfo* info);
    virtual QBaseConverterInfo* converterInfo() const;
    // Each takes a devcodec_param_t*.
    virtual bool setOutputParamConfig(void* param);
    virtual bool setWatarmarkerConfig(void* param);
    virtual bool setChapter(void* param);
    // Each takes the converter's effect target; nothing to do in the base.
    virtual bool setVideoEffect(void* target);
    virtual bool setAudioEffect(void* target);
    virtual bool setAdvancedEffectConfig(void* param);
    // Writes the task's audio tags into its finished output file.
    virtual bool setAudioTag();
    virtual bool isCreateSConverter() const;
    virtual QString outFileFormat() const;
    virtual quint32 videoEncFormatID() const;
    virtual quint32 audioEncFormatID() const;
    virtual QString converterFileFormat() const;
    virtual quint32 converterVideoEncFormatID() const;
    virtual quint32 converterAudioEncFormatID() const;
    virtual int WatermakerCount() const;
    virtual int AudioBgCount() const;
    virtual int frontPresetWatermakerCount() const;
    virtual int frontPresetAudioBgCount() const;
    // A derived task may narrow the trim window; the base leaves it.
    virtual int splitConvertTime(long long& start, long long& length) const;
    virtual bool isLesslossConverter() const;
    virtual void setIsMergConverter(bool merge);
    virtual bool getIsMergConverter() const;
    virtual bool isEmbeddedSubtitles() const;
    virtual QByteArray getEmbedSubtitlesData() const;
    virtual void setEmbedSubtitlesData(const unsigned char* data, unsigned int size);

    // The same settings through any writer of the codec calls.
    bool writeOutputParams(QCodecParamWriter& writer) const;
    bool writeWatermarks(QCodecParamWriter& writer) const;
    bool writeChapters(QCodecParamWriter& writer) const;

    // Complete scan of UTF-8 sequences of one to four bytes; "" is UTF-8.
    static bool IsUTF8(const char* text);

private:
    bool hasReencodedRm() const;

    QBaseConverterInfo* m_info = nullptr;
    bool m_borrowedInfo = false;
    std::atomic<int> m_refCount{1};
    bool m_merge = false;
    QByteArray m_embeddedSubtitles;
};
