#pragma once

// What tests read off pages and out of files.

#include <QByteArray>
#include <QFile>
#include <QLabel>
#include <QStringList>
#include <QWidget>

// A label's text as a reader sees it: without the invisible places a long
// name is given to break at.
inline QString shownText(const QLabel* label)
{
    return label->text().remove(QChar(0x200B));
}

inline QStringList labelTexts(const QWidget* page)
{
    QStringList texts;
    for (const QLabel* label : page->findChildren<QLabel*>())
        texts.append(shownText(label));
    return texts;
}

inline bool anyContains(const QStringList& texts, const QString& part)
{
    for (const QString& text : texts)
        if (text.contains(part))
            return true;
    return false;
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
