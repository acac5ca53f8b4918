#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// One interface text and its translations, by language code ("de", "jp", ...).
struct QTKTranslateNode
{
    QString key;
    QString text;
    QMap<QString, QString> translations;
};

// A record of the second list of the table file; kept for the file's users,
// not filled by any operation here.
struct QTKTranslateLanguage
{
    QString name;
    QString code;
    QString file;
};

// Reads, writes and merges the translation table "Translate.xml":
// <tr version="1.0"><Item><Text tr="English"/><de tr="..."/>...</Item>...</tr>.
// Also imports Qt Linguist TS files named after their language ("German.ts").
class QTKTranslateFile
{
public:
    QTKTranslateFile() = default;
    virtual ~QTKTranslateFile() = default;

    virtual bool readTranslateFile(const QString& path);
    virtual bool saveTranslateFile(const QString& path);
    virtual void addTranslateNode(QVector<QTKTranslateNode> nodes);

    QVector<QTKTranslateNode> getContextList() const;
    QVector<QTKTranslateLanguage> getLanguageList() const;

    static QStringList getTextFromTsFile(const QString& tsPath, bool codeTextsOnly);
    static void getTextFromTsFile(QVector<QTKTranslateNode>& nodes, const QString& tsPath, bool codeTextsOnly);

private:
    QVector<QTKTranslateNode> m_items;
    QVector<QTKTranslateLanguage> m_languages;
};

// The language code of a TS file's English language name: "German" gives "de";
// an unknown name gives an empty code.
QString getCodeName(const QString& languageName);
