#pragma once

// Counted lists of overlay media of one kind; a converter info shares them.

#include "QSubMediaSettings.h"

#include <QList>
#include <atomic>

class QCodecParamWriter;

class QBaseSubMediaManager
{
public:
    QBaseSubMediaManager() = default;
    virtual ~QBaseSubMediaManager();
    QBaseSubMediaManager(const QBaseSubMediaManager&) = delete;
    QBaseSubMediaManager& operator=(const QBaseSubMediaManager&) = delete;

    virtual void clearMedia();
    // A new entry of the manager's kind with its defaults; null in the base.
    virtual TK_MEDIA_COM::QSubMediaSetting* addMedia();
    virtual TK_MEDIA_COM::QSubMediaSetting* findMedia(int index) const;
    virtual int mediaCount() const;
    // Passes one entry to the codec's overlay target.
    virtual void refreshMediaConfig(QCodecParamWriter* target, TK_MEDIA_COM::QSubMediaSetting* setting);
    // Takes ownership of a non-null setting.
    virtual void addSubMedia(TK_MEDIA_COM::QSubMediaSetting* setting);

    int addRef();
    int release();

private:
    QList<TK_MEDIA_COM::QSubMediaSetting*> m_media;
    std::atomic<int> m_refCount{1};
};

class QImageSubMediaManager : public QBaseSubMediaManager
{
public:
    TK_MEDIA_COM::QSubMediaSetting* addMedia() override;
    void refreshMediaConfig(QCodecParamWriter* target, TK_MEDIA_COM::QSubMediaSetting* setting) override;
    TK_MEDIA_COM::QImageWatermarkSettings* imageWatermark(int index) const;
};

class QTextSubMediaManager : public QBaseSubMediaManager
{
public:
    TK_MEDIA_COM::QSubMediaSetting* addMedia() override;
    void refreshMediaConfig(QCodecParamWriter* target, TK_MEDIA_COM::QSubMediaSetting* setting) override;
    TK_MEDIA_COM::QTextWatermarkSettings* textWatermark(int index) const;
};

class QAudioSubMediaManager : public QBaseSubMediaManager
{
public:
    TK_MEDIA_COM::QSubMediaSetting* addMedia() override;
    void refreshMediaConfig(QCodecParamWriter* target, TK_MEDIA_COM::QSubMediaSetting* setting) override;
    TK_MEDIA_COM::QAudioBackgroundSettings* audioBackgroundWatermark(int index) const;
};
