/*
 * Loads the offered languages from an XML list and a default language code from a small file, then
 * sets the default to the system locale's language. Lookups map between language types, type
 * names, codes and display names through the shipped QLanguageList, and anything unknown maps to
 * English. Display names come from the loaded list, and the current type is whatever
 * setCurrtLangType last set.
 */
#include "QTKProLanguageSetting.h"

#include "MMLog.h"
#include "QLanguageList.h"
#include "QSafeXml.h"
#include "QTKProjectPath.h"

#include <QDomDocument>
#include <QFile>
#include <QLocale>

namespace {

// The shipped list; the one this object loads may offer fewer.
const QLanguageList& languages() { return QLanguageList::shipped(); }

const QLanguageEntry& entryOfType(TK_PRO::LanguageType type)
{
    const QLanguageEntry* entry = languages().ofType(type);
    // An unknown type maps to English, so getLangTypeName and getLangAbbr get an entry's text.
    return entry ? *entry : languages().english();
}

} // namespace

QTKProLanguageSetting::QTKProLanguageSetting()
{
    loadLangFile(QTKProjectPath::getResourcePath(QStringLiteral("/Language/Language.xml")));
    loadDefaultFile(QTKProjectPath::getResourcePath(QStringLiteral("/Language/LanguageConfig.dat")));
    // Runs after loadDefaultFile and replaces the type it read, so the default ends up being the
    // system's language.
    setSystemLangAsDefault();
}

void QTKProLanguageSetting::loadLangFile(const QString& path)
{
    m_langNameList.clear();
    m_langInfoList.clear();
    QDomDocument doc;
    // A missing or unreadable file leaves both lists empty.
    if (!QFile::exists(path) || !isValidFile(path, doc))
        return;
    // Every child node counts, so a comment in the list is an entry of empty texts.
    const QDomNodeList entries = doc.documentElement().childNodes();
    for (int i = 0; i < entries.count(); ++i) {
        const QDomElement entry = entries.at(i).toElement();
        LanguageInfo info;
        info.langFile = entry.attribute(QStringLiteral("Language_File"));
        info.langTypeName = entry.attribute(QStringLiteral("Language_Type"));
        info.langName = entry.attribute(QStringLiteral("Language_Name"));
        // The two lists stay index-aligned: one append each per child node.
        m_langNameList.append(info.langName);
        m_langInfoList.append(info);
    }
}

void QTKProLanguageSetting::loadDefaultFile(const QString& path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = file.readAll();
    // Text after a NUL is dropped; then " EN\n" becomes "en".
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    // abbrToType turns an unknown code into English.
    m_defaultLangType = abbrToType(QString::fromUtf8(bytes).toLower().trimmed());
}

bool QTKProLanguageSetting::isValidFile(const QString& path, QDomDocument& doc)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QString error;
    if (!QSafeXml::setContent(doc, file.readAll(), &error)) {
        // Outside text goes through "%s", never as the format.
        MMLog("[UI] %s", QStringLiteral("Xml Path:%1").arg(path).toUtf8().constData());
        MMLog("[UI] %s", error.toUtf8().constData());
        // Refused or malformed XML gets an empty ROOTITEM root and still returns true, so
        // loadLangFile finds no entries.
        doc.appendChild(doc.createElement(QStringLiteral("ROOTITEM")));
    }
    return true;
}

void QTKProLanguageSetting::setSystemLangAsDefault()
{
    m_defaultLangType = typeNameToType(getCurrSystemLangName());
}

QString QTKProLanguageSetting::getCurrSystemLangName()
{
    // Falls back to English's type name when the locale's language is not in the shipped list.
    const QLanguageEntry* system = languages().ofLocale(QLocale().language());
    return system ? system->typeName : languages().english().typeName;
}

QStringList QTKProLanguageSetting::GetLangNameList() const
{
    return m_langNameList;
}

TK_PRO::LanguageType QTKProLanguageSetting::getTypeForLangName(const QString& name) const
{
    const LanguageInfo* info = lastEntryNamed(name);
    // A name not in the loaded list gives English.
    return typeNameToType(info ? info->langTypeName : languages().english().typeName);
}

TK_PRO::LanguageType QTKProLanguageSetting::typeNameToType(const QString& typeName)
{
    const QLanguageEntry* entry = languages().ofTypeName(typeName);
    return entry ? entry->type : languages().english().type;
}

TK_PRO::LanguageType QTKProLanguageSetting::abbrToType(const QString& abbr)
{
    const QLanguageEntry* entry = languages().ofCode(abbr);
    return entry ? entry->type : languages().english().type;
}

QString QTKProLanguageSetting::abbrToLangTypeName(const QString& abbr)
{
    const QLanguageEntry* entry = languages().ofCode(abbr);
    return entry ? entry->typeName : languages().english().typeName;
}

QString QTKProLanguageSetting::getLangTypeName(TK_PRO::LanguageType type)
{
    return entryOfType(type).typeName;
}

QString QTKProLanguageSetting::getLangAbbr(TK_PRO::LanguageType type)
{
    return entryOfType(type).code;
}

QString QTKProLanguageSetting::getLangName(TK_PRO::LanguageType type) const
{
    const QString typeName = getLangTypeName(type);
    // Takes the first loaded entry of this type, while lastEntryNamed takes the last one of a
    // name. With no entry, the English type name is returned.
    for (const LanguageInfo& info : m_langInfoList) {
        if (info.langTypeName == typeName)
            return info.langName;
    }
    return languages().english().typeName;
}

LanguageInfo QTKProLanguageSetting::getLanguageInfo(const QString& name) const
{
    const LanguageInfo* info = lastEntryNamed(name);
    // An unknown name gives a LanguageInfo with empty texts.
    return info ? *info : LanguageInfo();
}

// A name listed twice means the later entry, as a later line overrides an earlier one.
const LanguageInfo* QTKProLanguageSetting::lastEntryNamed(const QString& name) const
{
    for (auto it = m_langInfoList.crbegin(); it != m_langInfoList.crend(); ++it) {
        if (it->langName == name)
            return &*it;
    }
    return nullptr;
}

QString QTKProLanguageSetting::getDefaultLangName() const
{
    return getLangName(m_defaultLangType);
}

QString QTKProLanguageSetting::getDefaultAbbr() const
{
    return getLangAbbr(m_defaultLangType);
}

void QTKProLanguageSetting::setCurrtLangType(const QString& name)
{
    // A name not in the list sets English, through getTypeForLangName.
    setCurrtLangType(getTypeForLangName(name));
}

void QTKProLanguageSetting::setCurrtLangType(TK_PRO::LanguageType type)
{
    m_currLangType = type;
}

TK_PRO::LanguageType QTKProLanguageSetting::getCurrtLangType() const
{
    return m_currLangType;
}

QString QTKProLanguageSetting::getCurrtLangAddrName() const
{
    // An unknown type gives English's code, through entryOfType.
    return getLangAbbr(m_currLangType);
}
