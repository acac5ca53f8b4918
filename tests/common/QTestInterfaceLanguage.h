#pragma once

#include "QTKTranslator.h"
#include "TKProDefine.h"

// Switches a test's interface language the way the program does: the
// language setting that pages ask, and a translator over the built
// translation table. Back to English when it goes.
class QTestInterfaceLanguage
{
public:
    QTestInterfaceLanguage();
    ~QTestInterfaceLanguage();
    QTestInterfaceLanguage(const QTestInterfaceLanguage&) = delete;
    QTestInterfaceLanguage& operator=(const QTestInterfaceLanguage&) = delete;

    // False when the translation table could not be read.
    bool isLoaded() const { return m_loaded; }
    void use(TK_PRO::LanguageType language);
    // The table's text for english in that language.
    QString translated(const QString& english, TK_PRO::LanguageType language) const;

private:
    QTKTranslator m_translator;
    bool m_loaded = false;
};
