#pragma once

#include <QString>

// The demo lab: two made-up iPhones. Mara's holds WhatsApp, WhatsApp Business, LINE and
// Viber chats and makes plain backups; Jonas's holds WhatsApp and Kik chats and has a
// backup password (kJonasPassword).
class DemoLab
{
public:
    static constexpr const char* kMaraUdid = "00008120-001C3A5E2B91802E";
    static constexpr const char* kJonasUdid = "00008030-000A4D2C1E3F402E";
    static constexpr const char* kJonasPassword = "demo1234";

    // Writes the lab into folder, which must not exist yet.
    static bool write(const QString& folder);

private:
    static bool writeMara(const QString& lab);
    static bool writeMaraWhatsApp(const QString& lab);
    static bool writeMaraBusiness(const QString& lab);
    static bool writeMaraLine(const QString& lab);
    static bool writeMaraViber(const QString& lab);
    static bool writeJonas(const QString& lab);
    static bool writeJonasWhatsApp(const QString& lab);
    static bool writeJonasKik(const QString& lab);
};
