/*
 * Reads the interface languages from an XML list and answers look-ups by type, code, type name and
 * system language. shipped reads the program's list once and every caller shares it. current and
 * english fall back to a built-in English entry, so they return an entry even when the list is
 * empty or unreadable.
 */
#include "QLanguageList.h"

#include "QSafeXml.h"
#include "QTKProjectPath.h"
#include "QTKProjectSetting.h"

#include <QDomDocument>
#include <QFile>

namespace {

// A yes or no attribute; false in ok when it is neither.
bool flagOf(const QDomElement& line, const char* name, bool& ok)
{
    // A missing attribute reads as empty, returns false and clears ok, so each flag must be
    // spelled out. ok is only ever cleared, so the three calls below can share it.
    const QString value = line.attribute(QLatin1String(name));
    ok = ok && (value == QLatin1String("yes") || value == QLatin1String("no"));
    return value == QLatin1String("yes");
}

} // namespace

const QLanguageList& QLanguageList::shipped()
{
    // A static local, read on the first call only with its faults dropped; an unreadable resource
    // leaves an empty list.
    static const QLanguageList list = read(QTKProjectPath::getResourcePath(QStringLiteral("/Language/Language.xml")));
    return list;
}

const QLanguageEntry& QLanguageList::current()
{
    const QLanguageEntry* entry = shipped().ofType(QTKProjectSetting::getLanguageType());
    // A stored type that lies outside the list lands on English.
    return entry ? *entry : shipped().english();
}

QLanguageList QLanguageList::read(const QString& path, QStringList* faults)
{
    QLanguageList list;
    QFile file(path);
    QDomDocument document;
    QString error;
    // When opening fails the parse is skipped and error stays empty, so the message names the
    // file's own error instead.
    if (!file.open(QIODevice::ReadOnly) || !QSafeXml::setContent(document, file.readAll(), &error)) {
        if (faults)
            *faults << QStringLiteral("%1 cannot be read: %2").arg(path, error.isEmpty() ? file.errorString() : error);
        return list;
    }
    for (QDomElement line = document.documentElement().firstChildElement(); !line.isNull();
         line = line.nextSiblingElement()) {
        QLanguageEntry entry;
        // Taken from the count of accepted lines before this one is appended, so a rejected line
        // uses no number and type always equals the entry's index, which ofType relies on.
        entry.type = static_cast<TK_PRO::LanguageType>(list.m_entries.size());
        entry.typeName = line.attribute(QStringLiteral("Language_Type"));
        entry.code = line.attribute(QStringLiteral("Language_Code"));
        entry.name = line.attribute(QStringLiteral("Language_Name"));
        const QString locale = line.attribute(QStringLiteral("Language_Locale"));
        // A locale name Qt cannot parse gives the C locale, which the check below rejects.
        entry.locale = QLocale(locale);
        bool ok = !entry.typeName.isEmpty() && !entry.code.isEmpty() && !entry.name.isEmpty()
            && !line.attribute(QStringLiteral("Language_File")).isEmpty() && !locale.isEmpty()
            && entry.locale.language() != QLocale::C;
        entry.shortTexts = flagOf(line, "Short_Texts", ok);
        entry.longWords = flagOf(line, "Long_Words", ok);
        entry.longTitles = flagOf(line, "Long_Titles", ok);
        // A repeated code or type name is refused, so the first line that holds it wins.
        if (ok && !list.ofCode(entry.code) && !list.ofTypeName(entry.typeName))
            list.m_entries.append(entry);
        else if (faults)
            *faults << QStringLiteral("%1: the line of \"%2\" lacks an attribute, has a wrong one or repeats a code")
                           .arg(path, entry.name);
    }
    return list;
}

QStringList QLanguageList::codes() const
{
    QStringList codes;
    for (const QLanguageEntry& entry : m_entries)
        codes << entry.code;
    return codes;
}

const QLanguageEntry* QLanguageList::ofType(TK_PRO::LanguageType type) const
{
    // The type doubles as an index, as read assigns it.
    return type >= 0 && type < m_entries.size() ? &m_entries[type] : nullptr;
}

const QLanguageEntry* QLanguageList::ofCode(const QString& code) const
{
    for (const QLanguageEntry& entry : m_entries) {
        if (entry.code == code)
            return &entry;
    }
    return nullptr;
}

const QLanguageEntry* QLanguageList::ofTypeName(const QString& typeName) const
{
    for (const QLanguageEntry& entry : m_entries) {
        if (entry.typeName == typeName)
            return &entry;
    }
    return nullptr;
}

const QLanguageEntry* QLanguageList::ofLocale(QLocale::Language language) const
{
    for (const QLanguageEntry& entry : m_entries) {
        if (entry.locale.language() == language)
            return &entry;
    }
    return nullptr;
}

const QLanguageEntry& QLanguageList::english() const
{
    // Without a line named English, the defaults of QLanguageEntry stand in.
    static const QLanguageEntry builtIn;
    const QLanguageEntry* listed = ofTypeName(builtIn.typeName);
    return listed ? *listed : builtIn;
}
