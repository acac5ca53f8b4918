#pragma once

#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>

#include "LabDevice.h"

// A device lab in a temporary folder that the device library uses while the object lives.
class TestLab
{
public:
    static const QString kWhatsApp;          // bundle id
    static const QString kWhatsAppBusiness;  // bundle id
    static const QString kWhatsAppGroup;     // backup domain of the chats
    static const QString kWhatsAppApp;       // backup domain of the app's own files
    static const QString kBusinessGroup;

    TestLab();
    ~TestLab();

    // Starts the device library for a test program, its work files in the temporary folder.
    static bool startLibrary();

    QString path() const { return m_dir.path(); }
    QString folderOf(const QString& folderName) const;

    static ravel::fixtures::LabDevice::Facts iphone(const QString& udid,
                                                    const QStringList& apps = {kWhatsApp});
    // Writes the device's device.json; the library notices it at its next look at the lab.
    bool addDevice(const QString& folderName, const ravel::fixtures::LabDevice::Facts& facts);
    // Gives the device a WhatsApp chat store in the domain with one chat per name (a few
    // messages each, the first with a photo) and a settings file in the app's own domain.
    bool addChats(const QString& folderName, const QString& groupDomain, const QStringList& chatNames);

    // The names of the chats of a ChatStorage.sqlite, sorted.
    static QStringList chatNamesIn(const QString& databasePath);
    // The names of an app's chats (DEVDATA_CATEGORY_*) as the chat-data library parses
    // them out of a plain backup, sorted.
    static QStringList parsedChatNames(const QString& backup, std::uint64_t category);
    static QByteArray readFile(const QString& path);

private:
    QTemporaryDir m_dir;
};
