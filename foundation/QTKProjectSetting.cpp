/*
 * Keeps one lazily created instance that owns the QBaseAppConfigure and the language setting. The
 * static language functions reach that setting through languageSetting(), which creates the
 * instance on demand, and each of them answers with an English default when no setting is held.
 * Item values are read and written by loading the whole settings XML on every call, changing it in
 * memory and saving it through QSaveFile. A static AutoFree object deletes the instance during
 * static destruction, and the instance's destructor first saves the configuration values.
 */
#include "QTKProjectSetting.h"

#include "QBaseAppConfigure.h"
#include "QFileUtil.h"
#include "QTKProjectPath.h"

#include <QDomDocument>
#include <QFile>
#include <QMutex>
#include <QSaveFile>
#include <QTextStream>

QTKProjectSetting* QTKProjectSetting::s_proSetting = nullptr;
QString QTKProjectSetting::m_logFilePath;
QString QTKProjectSetting::s_attributeFilePath;

// Frees the holder at process exit, which writes the settings file.
class QTKProjectSetting::AutoFree
{
public:
    ~AutoFree()
    {
        // The order of static destruction across different files is unspecified, so destructors of
        // other static objects must not count on the instance still being there.
        delete s_proSetting;
        s_proSetting = nullptr;
    }
};

namespace {

const char kRootItem[] = "ROOTITEM";

// The first child element of the root with that tag, or a null element.
QDomElement firstItemElement(const QDomDocument& doc, const QString& tag)
{
    for (QDomNode node = doc.documentElement().firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (!element.isNull() && element.tagName() == tag)
            return element;
    }
    return QDomElement();
}

} // namespace

QTKProjectSetting::AutoFree QTKProjectSetting::s_autoFree;

QTKProjectSetting::QTKProjectSetting() : m_proLangSetting(new QTKProLanguageSetting) {}

QTKProjectSetting::~QTKProjectSetting()
{
    // Values are saved before the object is deleted; after the delete they would be lost.
    if (m_proDataConfig)
        m_proDataConfig->saveValues();
    delete m_proDataConfig;
    delete m_proLangSetting;
}

QTKProjectSetting* QTKProjectSetting::projectInstance()
{
    // A scan's worker may ask first, for the language of a size text.
    static QBasicMutex making;
    // The lock guards only the creation; callers use the returned object without it.
    const QMutexLocker lock(&making);
    if (!s_proSetting)
        s_proSetting = new QTKProjectSetting;
    return s_proSetting;
}

void QTKProjectSetting::setProDataConfig(QBaseAppConfigure* config)
{
    // Takes ownership and deletes the previous object; passing the same pointer again keeps it
    // alive.
    if (config != m_proDataConfig) {
        delete m_proDataConfig;
        m_proDataConfig = config;
    }
    // Values are loaded on every call, including when the same object is passed again.
    if (m_proDataConfig)
        m_proDataConfig->loadValues();
}

QBaseAppConfigure* QTKProjectSetting::getProDataConfig() const
{
    return m_proDataConfig;
}

void QTKProjectSetting::setProLangSetting(QTKProLanguageSetting* setting)
{
    // The instance deletes whatever setting it holds when it is destroyed, so the pointer passed
    // here becomes owned by it. Null makes the static language functions use their English
    // fallbacks.
    m_proLangSetting = setting;
}

QTKProLanguageSetting* QTKProjectSetting::getProLangSetting() const
{
    return m_proLangSetting;
}

void QTKProjectSetting::setLogFilePath(QString path)
{
    // The path is normalised once here, so getLogFilePath returns it unchanged.
    QTKProjectPath::formatPath(path);
    m_logFilePath = path;
}

QString QTKProjectSetting::getLogFilePath()
{
    return m_logFilePath;
}

QTKProLanguageSetting* QTKProjectSetting::languageSetting()
{
    return projectInstance()->m_proLangSetting;
}

void QTKProjectSetting::setLanguageType(const QString& name)
{
    if (QTKProLanguageSetting* language = languageSetting())
        language->setCurrtLangType(name);
}

TK_PRO::LanguageType QTKProjectSetting::getLanguageType()
{
    const QTKProLanguageSetting* language = languageSetting();
    // The same English fallback is used by every static helper below when there is no setting.
    return language ? language->getCurrtLangType() : TK_PRO::LANG_ENGLISH;
}

QString QTKProjectSetting::getLanguageString(TK_PRO::LanguageType type)
{
    const QTKProLanguageSetting* language = languageSetting();
    return language ? language->getLangTypeName(type) : QStringLiteral("English");
}

QString QTKProjectSetting::getLanguageShortString(TK_PRO::LanguageType type)
{
    const QTKProLanguageSetting* language = languageSetting();
    return language ? language->getLangAbbr(type) : QStringLiteral("en");
}

QStringList QTKProjectSetting::GetLanguage(const QString& languageListPath)
{
    QTKProLanguageSetting* language = languageSetting();
    if (!language)
        return QStringList();
    // The list file is read again on every call, so changes to it are seen by the next call.
    language->loadLangFile(languageListPath);
    return language->GetLangNameList();
}

LanguageInfo QTKProjectSetting::GetLanguageFile(const QString& languageListPath, const QString& name)
{
    QTKProLanguageSetting* language = languageSetting();
    if (!language)
        return LanguageInfo();
    language->loadLangFile(languageListPath);
    return language->getLanguageInfo(name);
}

QString QTKProjectSetting::getDefaultLangName()
{
    const QTKProLanguageSetting* language = languageSetting();
    return language ? language->getDefaultLangName() : QStringLiteral("English");
}

QString QTKProjectSetting::getDefaultLangAddrName()
{
    const QTKProLanguageSetting* language = languageSetting();
    return language ? language->getDefaultAbbr() : QStringLiteral("en");
}

QString QTKProjectSetting::getLangAddrName()
{
    const QTKProLanguageSetting* language = languageSetting();
    return language ? language->getCurrtLangAddrName() : QStringLiteral("en");
}

void QTKProjectSetting::useSystemLangAsDefault()
{
    if (QTKProLanguageSetting* language = languageSetting())
        language->setSystemLangAsDefault();
}

void QTKProjectSetting::setAttributeFilePath(const QString& path)
{
    s_attributeFilePath = path;
}

QString QTKProjectSetting::getAttributeFilePath()
{
    // When nothing was set, the path is built in the application-data folder, and that folder gets
    // created as a side effect.
    if (s_attributeFilePath.isEmpty())
        InitAttributeFilePath();
    // A path set with backslashes is normalised on the first read and stored that way, for example
    // "C:\\d\\s.xml" becomes "C:/d/s.xml".
    QTKProjectPath::formatPath(s_attributeFilePath);
    return s_attributeFilePath;
}

void QTKProjectSetting::InitAttributeFilePath()
{
    s_attributeFilePath = QTKProjectPath::getAppDataPath() + QLatin1Char('/') + QLatin1String(kDefaultSettingFileName);
}

namespace {

// Loads the default-settings file; a file not there yet is made empty and
// read as a document with only the root. False when the file cannot be opened.
bool openAttributeDocument(const QString& path, QDomDocument& doc)
{
    // An existing file is only parsed; nothing is written to it here.
    if (QFile::exists(path))
        return QTKProjectSetting::isValidFile(path, doc);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        // The new file is readable and writable by its owner only, and it stays empty until
        // SaveXml writes the root element.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.close();
    }
    doc.appendChild(doc.createElement(QLatin1String(kRootItem)));
    return true;
}

} // namespace

QString QTKProjectSetting::GetItemValue(const QString& tag, const QString& key, const QString& defaultValue)
{
    const QString path = getAttributeFilePath();
    QDomDocument doc;
    if (!openAttributeDocument(path, doc))
        return defaultValue;
    const QDomElement item = firstItemElement(doc, tag);
    // A missing tag is added and the file is saved, so even a read can write the file.
    if (item.isNull()) {
        doc.documentElement().appendChild(doc.createElement(tag));
        SaveXml(path, doc);
        return defaultValue;
    }
    const QString value = item.attribute(key);
    // An attribute that is present but empty counts as missing and gives the default.
    return value.isEmpty() ? defaultValue : value;
}

void QTKProjectSetting::SetItemValue(const QString& tag, const QString& key, const QString& value)
{
    const QString path = getAttributeFilePath();
    QDomDocument doc;
    if (!openAttributeDocument(path, doc))
        return;
    QDomElement item = firstItemElement(doc, tag);
    // When the tag is missing it is appended under the root, and an existing attribute of that
    // name is replaced.
    if (item.isNull())
        item = doc.documentElement().appendChild(doc.createElement(tag)).toElement();
    item.setAttribute(key, value);
    SaveXml(path, doc);
}

bool QTKProjectSetting::isValidFile(const QString& path, QDomDocument& doc)
{
    return QTKProLanguageSetting::isValidFile(path, doc);
}

void QTKProjectSetting::SaveXml(const QString& path, const QDomDocument& doc)
{
    // If QFileUtil::moveLinkAside(path) reports failure, nothing is written.
    if (!QFileUtil::moveLinkAside(path))
        return;
    // Written aside and renamed, so that the old file stays whole if writing fails.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning("error::ParserXML->writeOperateXml->file.open\n");
        return;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QTextStream stream(&file);
    // UTF-8 together with EncodingFromTextStream makes the written XML declaration match the
    // bytes; child elements are indented by 4 spaces.
    stream.setCodec("utf-8");
    doc.save(stream, 4, QDomNode::EncodingFromTextStream);
    stream.flush();
    // Only commit replaces the target; when commit fails, the previous file stays as it was.
    if (!file.commit())
        qWarning("error::ParserXML->writeOperateXml->file.commit\n");
}
