#pragma once

// The media files made by tests/common/make-media-fixtures.sh, copied into a
// temporary folder whose name is not ASCII, so that every call under test gets
// a UTF-8 path with multi-byte characters.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class MediaFixtures
{
public:
    MediaFixtures()
    {
        const QDir source(QString::fromLocal8Bit(qgetenv("PARLOWE_MEDIA_FIXTURES")));
        m_folder = m_dir.filePath(QStringLiteral("Médias 写真"));
        if (!source.exists() || !QDir().mkpath(m_folder))
            return;
        for (const QString& name : source.entryList(QDir::Files)) {
            if (!QFile::copy(source.filePath(name), path(name)))
                return;
        }
        m_ready = true;
    }

    // False without the fixture folder; the tests then fail with a clear message.
    bool ready() const { return m_ready; }
    QString path(const QString& name) const { return m_folder + '/' + name; }
    QByteArray utf8(const QString& name) const { return path(name).toUtf8(); }
    QString folder() const { return m_folder; }

private:
    QTemporaryDir m_dir;
    QString m_folder;
    bool m_ready = false;
};

#define REQUIRE_MEDIA_FIXTURES(fixtures) \
    QVERIFY2((fixtures).ready(), "PARLOWE_MEDIA_FIXTURES names no folder of media files")
