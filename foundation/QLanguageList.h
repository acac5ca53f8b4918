#pragma once

#include "TKProDefine.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVector>

// One interface language of a language list.
struct QLanguageEntry
{
    // Its place in the list.
    TK_PRO::LanguageType type = TK_PRO::LANG_ENGLISH;
    QString typeName = QStringLiteral("English");
    // The translation table's column and the web links' code ("jp" for Japanese).
    QString code = QStringLiteral("en");
    // As the list offers it to choose ("Deutsch").
    QString name = QStringLiteral("English");
    // How the language writes numbers; the system language that picks it first.
    QLocale locale = QLocale(QLocale::English);
    // Its texts leave room on the pages laid out for English.
    bool shortTexts = true;
    // Its long words need wider columns.
    bool longWords = false;
    // Its category titles take a smaller font.
    bool longTitles = false;
};

// The interface languages as "Language.xml" lists them: every table, loop and
// check of languages reads them here, so a language is added by its line
// there (docs/architecture.md says what else it needs). Each line gives
// Language_Name, Language_Type, Language_File, Language_Code, Language_Locale
// and yes or no for Short_Texts, Long_Words and Long_Titles.
class QLanguageList
{
public:
    // The program's list, read once from its resources.
    static const QLanguageList& shipped();
    // The shipped list's entry of the current interface language, English's when unknown.
    static const QLanguageEntry& current();
    // The list in the file; the lines it cannot take are left out and named in faults.
    static QLanguageList read(const QString& path, QStringList* faults = nullptr);

    const QVector<QLanguageEntry>& entries() const { return m_entries; }
    QStringList codes() const;
    // Null for none.
    const QLanguageEntry* ofType(TK_PRO::LanguageType type) const;
    const QLanguageEntry* ofCode(const QString& code) const;
    const QLanguageEntry* ofTypeName(const QString& typeName) const;
    const QLanguageEntry* ofLocale(QLocale::Language language) const;
    // The one a language the list does not hold falls back to.
    const QLanguageEntry& english() const;

private:
    QVector<QLanguageEntry> m_entries;
};
