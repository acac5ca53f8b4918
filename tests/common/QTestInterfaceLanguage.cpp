/*
 * Wraps the program's translator and language setting. Construction loads the table and installs
 * the translator, use() changes the setting and the translator together, and destruction goes back
 * to English before removing the translator.
 */
#include "QTestInterfaceLanguage.h"

#include "QTKProjectPath.h"
#include "QTKProjectSetting.h"

#include <QCoreApplication>

QTestInterfaceLanguage::QTestInterfaceLanguage()
{
    m_loaded = m_translator.loadFile(QTKProjectPath::getResourcePath(QStringLiteral("/Language/Translate.xml")));
    QCoreApplication::installTranslator(&m_translator);
}

QTestInterfaceLanguage::~QTestInterfaceLanguage()
{
    // Resetting first keeps later tests from inheriting this test's language.
    use(TK_PRO::LANG_ENGLISH);
    QCoreApplication::removeTranslator(&m_translator);
}

void QTestInterfaceLanguage::use(TK_PRO::LanguageType language)
{
    QTKProjectSetting::projectInstance()->getProLangSetting()->setCurrtLangType(language);
    m_translator.setCurLanguage(language);
}

QString QTestInterfaceLanguage::translated(const QString& english, TK_PRO::LanguageType language) const
{
    return m_translator.translateByKey(english, QTKProjectSetting::getLanguageShortString(language));
}
