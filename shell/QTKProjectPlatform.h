#pragma once

#include <QByteArray>

// What the shell asks of the machine it runs on.
class QTKProjectPlatform
{
public:
    QTKProjectPlatform() = delete;

    // A text that names this machine and stays the same across runs: a keyed
    // hash of the system's machine id, so the id itself never leaves the machine.
    static QByteArray machineIdentifier();

    // The updater: a check the user asked for, and whether it checks by itself.
    static void checkForUpdate();
    static void setAutoCheckUpdate(bool on);
    static bool autoCheckUpdate();
};
