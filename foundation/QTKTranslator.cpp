/*
 * Implements a QTranslator that looks texts up in a table loaded by QTKTranslateFile, matching
 * only the source text and ignoring context and disambiguation. m_code, which starts as "en",
 * picks the translation column.
 */
#include "QTKTranslator.h"

#include "QTKProjectSetting.h"

QTKTranslator::QTKTranslator(QObject* parent) : QTranslator(parent), m_code(QStringLiteral("en")) {}

bool QTKTranslator::loadFile(const QString& path)
{
    QTKTranslateFile file;
    if (!file.readTranslateFile(path))
        return false;
    // The table is replaced only when the file was read.
    m_table = file.getContextList();
    return true;
}

bool QTKTranslator::isEmpty() const
{
    return m_table.isEmpty();
}

QString QTKTranslator::translate(const char*, const char* sourceText, const char*, int) const
{
    return translateByKey(sourceText ? QString::fromUtf8(sourceText) : QString(), m_code);
}

QString QTKTranslator::translateByKey(const QString& key, const QString& code) const
{
    // Each search is a linear scan that stops at the first item with that key.
    if (key.isEmpty() || code.isEmpty())
        return key;
    for (const QTKTranslateNode& item : m_table) {
        if (item.key != key)
            continue;
        const QString translated = item.translations.value(code);
        // Fallback order: the translation for the code, then the item's own text, then the key
        // itself. Example: with code "jp" missing, the English text is returned.
        const QString answer = translated.isEmpty() ? item.text : translated;
        return answer.isEmpty() ? key : answer;
    }
    return key;
}

void QTKTranslator::setCurLanguage(TK_PRO::LanguageType type)
{
    // The type is mapped to its code through the project setting, so an empty language setting
    // gives "en".
    m_code = QTKProjectSetting::getLanguageShortString(type);
}

void QTKTranslator::setCurLanCode(const QString& code)
{
    m_code = code;
}

QString QTKTranslator::curLanCode() const
{
    return m_code;
}
