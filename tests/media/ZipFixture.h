#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// Writes small zip archives for the extraction tests, including entries that
// an extractor must refuse.
struct ZipFixtureEntry {
    enum Kind { File, Link, Aes };
    QByteArray name;
    QByteArray data;
    Kind kind = File;
};

namespace ZipFixture {

// The date every entry carries (local time, even seconds as zip stores them).
QDateTime entryDate();
bool write(const QString& path, const QList<ZipFixtureEntry>& entries);

} // namespace ZipFixture
