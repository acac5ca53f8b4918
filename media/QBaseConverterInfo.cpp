/*
 * Implements copying of the converter info and its holds on the three overlay managers. Each
 * non-null manager slot owns one addRef. It takes that hold when a manager is set or copied in,
 * and drops it when the manager is replaced or the info is destroyed.
 */
#include "QBaseConverterInfo.h"

#include "QSubMediaManagers.h"

namespace {

// Null is allowed on either side. Setting the manager the slot already holds changes no count.
template <typename Manager>
void share(Manager*& slot, Manager* manager)
{
    if (manager == slot)
        return;
    // The new manager is held before the old one is released.
    if (manager)
        manager->addRef();
    if (slot)
        slot->release();
    slot = manager;
}

} // namespace

// Managers start null, so copying only adds holds on the other info's managers. Inside the
// constructor the virtual setters resolve to this class's own versions.
QBaseConverterInfo::QBaseConverterInfo(const QBaseConverterInfo& other)
{
    copyFrom(other);
}

QBaseConverterInfo& QBaseConverterInfo::operator=(const QBaseConverterInfo& other)
{
    // Self-assignment is skipped. Otherwise the old managers are released through the setters,
    // which a derived class may override.
    if (this != &other)
        copyFrom(other);
    return *this;
}

QBaseConverterInfo::~QBaseConverterInfo()
{
    // Calls share directly instead of the virtual setters, dropping each hold this info owns.
    share<QImageSubMediaManager>(m_imageManager, nullptr);
    share<QTextSubMediaManager>(m_textManager, nullptr);
    share<QAudioSubMediaManager>(m_audioManager, nullptr);
}

void QBaseConverterInfo::copyFrom(const QBaseConverterInfo& other)
{
    inputPath = other.inputPath;
    outputPath = other.outputPath;
    outputFormat = other.outputFormat;
    bLossless = other.bLossless;
    bItemSelect = other.bItemSelect;
    inputStream = other.inputStream;
    outputStream = other.outputStream;
    bCopyOnly = other.bCopyOnly;
    // All three source handles are copied, one by one.
    for (int i = 0; i < 3; ++i)
        sources[i] = other.sources[i];
    videoParam = other.videoParam;
    audioParam = other.audioParam;
    crop = other.crop;
    audioTags = other.audioTags;
    subtitleValue = other.subtitleValue;
    subtitleSettings = other.subtitleSettings;
    trim = other.trim;
    audioEffect = other.audioEffect;
    videoEffect = other.videoEffect;
    setImageWatarmarkManager(other.m_imageManager);
    setTextWatarmarkManager(other.m_textManager);
    setAudioBgManager(other.m_audioManager);
}

void QBaseConverterInfo::setImageWatarmarkManager(QImageSubMediaManager* manager)
{
    share(m_imageManager, manager);
}

void QBaseConverterInfo::setTextWatarmarkManager(QTextSubMediaManager* manager)
{
    share(m_textManager, manager);
}

void QBaseConverterInfo::setAudioBgManager(QAudioSubMediaManager* manager)
{
    share(m_audioManager, manager);
}
