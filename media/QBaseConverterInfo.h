/*
 * Holds the paths, stream handles, encoder settings and effect settings of one conversion task as
 * public fields. The three overlay managers are kept private behind setters. The managers are
 * counted: the setters, the copy operations and the destructor keep exactly one hold per non-null
 * manager. The getters hand out the pointer without adding a hold.
 */
#pragma once

// What one conversion task reads and writes and how. Copies share the overlay
// managers and take their own holds on the streams.

#include "QConvertSettings.h"
#include "QSubMediaSettings.h"

#include <QString>

class QImageSubMediaManager;
class QTextSubMediaManager;
class QAudioSubMediaManager;

class QBaseConverterInfo
{
public:
    QBaseConverterInfo() = default;
    // The copy holds the same managers as the original, each with a hold of its own.
    QBaseConverterInfo(const QBaseConverterInfo& other);
    QBaseConverterInfo& operator=(const QBaseConverterInfo& other);
    // Virtual, so deleting a derived info through this type still releases the managers.
    virtual ~QBaseConverterInfo();

    // Each releases the old manager and holds the new one.
    virtual void setImageWatarmarkManager(QImageSubMediaManager* manager);
    virtual void setTextWatarmarkManager(QTextSubMediaManager* manager);
    virtual void setAudioBgManager(QAudioSubMediaManager* manager);
    // The pointer returned carries no hold of its own.
    virtual QImageSubMediaManager* imageWatarmarkManager() const { return m_imageManager; }
    virtual QTextSubMediaManager* textWatarmarkManager() const { return m_textManager; }
    virtual QAudioSubMediaManager* audioBgManager() const { return m_audioManager; }

    // True when any of the three source handles is non-null.
    bool hasSourceHandles() const { return sources[0].get() || sources[1].get() || sources[2].get(); }

    QString inputPath;
    QString outputPath;
    QString outputFormat;
    bool bLossless = false;
    bool bItemSelect = false;
    TK_MEDIA_COM::QStreamHandle inputStream;
    TK_MEDIA_COM::QStreamHandle outputStream;
    bool bCopyOnly = false;
    // Exactly three; copyFrom and hasSourceHandles both rely on that count.
    TK_MEDIA_COM::QStreamHandle sources[3];
    TK_MEDIA_COM::QVideoEncParam videoParam;
    TK_MEDIA_COM::QAudioEncParam audioParam;
    TK_MEDIA_COM::QCropSettings crop;
    TK_MEDIA_COM::QAudioTagSetting audioTags;
    TK_MEDIA_COM::QSubtitleValueInfo subtitleValue;
    TK_MEDIA_COM::QSubtitleSettings subtitleSettings;
    TK_MEDIA_COM::QTrimTimeSet trim;
    TK_MEDIA_COM::QAudioEffectSetting audioEffect;
    TK_MEDIA_COM::QVideoEffectSettings videoEffect;

private:
    void copyFrom(const QBaseConverterInfo& other);

    // Each non-null pointer here owns one addRef, dropped when replaced or in the destructor.
    QImageSubMediaManager* m_imageManager = nullptr;
    QTextSubMediaManager* m_textManager = nullptr;
    QAudioSubMediaManager* m_audioManager = nullptr;
};
