/*
 * Declares a static interface over one private instance: the constructor and destructor are
 * private, projectInstance alone creates it and the nested AutoFree deletes it. The log path and
 * settings-file path are static members, shared by all callers apart from the instance. The three
 * constants name the settings file and a tag and key pair in the form that GetItemValue and
 * SetItemValue take.
 */
#pragma once

#include "QTKProLanguageSetting.h"
#include "TKProDefine.h"

#include <QString>
#include <QStringList>

class QBaseAppConfigure;
class QDomDocument;

// The process-wide holder of the settings object, the interface-language
// setting and the log path, and the reader and writer of the small
// default-settings file "ProjectDefaultSetting.xml". Made on first use; at
// process exit it saves the settings object and frees everything.
class QTKProjectSetting
{
public:
    static constexpr const char* kDefaultSettingFileName = "ProjectDefaultSetting.xml";
    static constexpr const char* kLanguageItemTag = "Language_item";
    static constexpr const char* kLanguageNameKey = "Language_Name";

    static QTKProjectSetting* projectInstance();

    // Takes ownership of config and loads its values right away.
    void setProDataConfig(QBaseAppConfigure* config);
    QBaseAppConfigure* getProDataConfig() const;
    // Takes ownership; the instance deletes the held setting when it is destroyed.
    void setProLangSetting(QTKProLanguageSetting* setting);
    QTKProLanguageSetting* getProLangSetting() const;

    static void setLogFilePath(QString path);
    static QString getLogFilePath();

    static void setLanguageType(const QString& name);
    static TK_PRO::LanguageType getLanguageType();
    static QString getLanguageString(TK_PRO::LanguageType type);
    static QString getLanguageShortString(TK_PRO::LanguageType type);
    static QStringList GetLanguage(const QString& languageListPath);
    static LanguageInfo GetLanguageFile(const QString& languageListPath, const QString& name);
    static QString getDefaultLangName();
    static QString getDefaultLangAddrName();
    static QString getLangAddrName();
    static void useSystemLangAsDefault();

    static void setAttributeFilePath(const QString& path);
    static QString getAttributeFilePath();
    static void InitAttributeFilePath();
    // Adds the tag and saves the file when the tag is missing, then returns defaultValue.
    static QString GetItemValue(const QString& tag, const QString& key, const QString& defaultValue);
    static void SetItemValue(const QString& tag, const QString& key, const QString& value);
    static bool isValidFile(const QString& path, QDomDocument& doc);
    static void SaveXml(const QString& path, const QDomDocument& doc);

private:
    class AutoFree;

    QTKProjectSetting();
    ~QTKProjectSetting();
    QTKProjectSetting(const QTKProjectSetting&) = delete;
    QTKProjectSetting& operator=(const QTKProjectSetting&) = delete;

    static QTKProLanguageSetting* languageSetting();

    // Owned; saved and then deleted by the destructor.
    QBaseAppConfigure* m_proDataConfig = nullptr;
    QTKProLanguageSetting* m_proLangSetting = nullptr;

    static QTKProjectSetting* s_proSetting;
    static AutoFree s_autoFree;
    static QString m_logFilePath;
    // Empty means the path is computed in the application-data folder on the next
    // getAttributeFilePath.
    static QString s_attributeFilePath;
};
