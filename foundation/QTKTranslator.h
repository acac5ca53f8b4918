#pragma once

#include "QTKTranslateFile.h"
#include "TKProDefine.h"

#include <QTranslator>

// Answers every tr() of the program from the translation table, by the English
// source text alone: the same text reads the same in every class. A text with
// no translation in the current language comes back in English.
class QTKTranslator : public QTranslator
{
    Q_OBJECT

public:
    explicit QTKTranslator(QObject* parent = nullptr);

    virtual bool loadFile(const QString& path);
    bool isEmpty() const override;
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    virtual QString translateByKey(const QString& key, const QString& code) const;

    void setCurLanguage(TK_PRO::LanguageType type);
    void setCurLanCode(const QString& code);
    QString curLanCode() const;

private:
    QString m_code;
    QVector<QTKTranslateNode> m_table;
};
