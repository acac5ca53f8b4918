/*
 * Helpers that gather the text of every label under a page and read whole files for the checks.
 */
#pragma once

// What the flow tests read off pages and out of files.

#include <QByteArray>
#include <QFile>
#include <QLabel>
#include <QStringList>
#include <QWidget>

inline QStringList labelTexts(QWidget* page)
{
    QStringList texts;
    // findChildren searches recursively, so labels nested in sub-widgets are included.
    for (QLabel* label : page->findChildren<QLabel*>())
        texts.append(label->text());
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
    // A file that cannot be opened reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
