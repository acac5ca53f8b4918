/*
 * Declares the holder of the interface-language choice: the list of offered languages read from
 * the language file (their names and LanguageInfo records), a default language type and a current
 * one. QTKProjectSetting owns one instance through a pointer and forwards its language calls to
 * it. Copying is deleted, so the setting is passed around only by pointer. The static helpers
 * convert between TK_PRO::LanguageType, its type name and its abbreviation without needing a
 * loaded file. The setters and getters of the current language are virtual, so a subclass can
 * change how the choice is stored or reported.
 */
#pragma once

#include "TKProDefine.h"

#include <QList>
#include <QString>
#include <QStringList>

class QDomDocument;

// One offered language of "Language.xml".
struct LanguageInfo
{
    QString langFile;
    QString langTypeName;
    QString langName;
};

// The interface languages: the ones "Language.xml" offers, the default one
// (the system's language when offered, English otherwise) and the current one.
class QTKProLanguageSetting
{
public:
    QTKProLanguageSetting();
    virtual ~QTKProLanguageSetting() = default;

    void loadLangFile(const QString& path);
    void loadDefaultFile(const QString& path);
    // Static and filling doc, so QTKProjectSetting also uses it to parse its own settings file.
    static bool isValidFile(const QString& path, QDomDocument& doc);

    void setSystemLangAsDefault();
    static QString getCurrSystemLangName();

    QStringList GetLangNameList() const;
    TK_PRO::LanguageType getTypeForLangName(const QString& name) const;
    static TK_PRO::LanguageType typeNameToType(const QString& typeName);
    static TK_PRO::LanguageType abbrToType(const QString& abbr);
    static QString abbrToLangTypeName(const QString& abbr);
    static QString getLangTypeName(TK_PRO::LanguageType type);
    static QString getLangAbbr(TK_PRO::LanguageType type);
    QString getLangName(TK_PRO::LanguageType type) const;
    LanguageInfo getLanguageInfo(const QString& name) const;
    QString getDefaultLangName() const;
    QString getDefaultAbbr() const;

    // The two overloads set the same current type, one from an offered language name and one
    // directly.
    virtual void setCurrtLangType(const QString& name);
    virtual void setCurrtLangType(TK_PRO::LanguageType type);
    virtual TK_PRO::LanguageType getCurrtLangType() const;
    virtual QString getCurrtLangAddrName() const;

private:
    QTKProLanguageSetting(const QTKProLanguageSetting&) = delete;
    QTKProLanguageSetting& operator=(const QTKProLanguageSetting&) = delete;

    const LanguageInfo* lastEntryNamed(const QString& name) const;

    QStringList m_langNameList;
    // Kept next to m_langNameList; both describe the offered languages loaded from the file.
    QList<LanguageInfo> m_langInfoList;
    // Both types start as English until a file, the system language or a setter changes them.
    TK_PRO::LanguageType m_defaultLangType = TK_PRO::LANG_ENGLISH;
    TK_PRO::LanguageType m_currLangType = TK_PRO::LANG_ENGLISH;
};
