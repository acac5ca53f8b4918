#pragma once

#include <QFlags>

// Named values of the device and backup engine: the chat apps, the device states
// and the codes and scales of the closed libraries as the engine's callers read them.

namespace Wat_Ui {

// One chat app as one bit.
enum RecoveryAppType {
    WhatsApp = 1,
    WhatsAppBusiness = 2,
    Kik = 4,
    Line = 8,
    Viber = 16,
};
Q_DECLARE_FLAGS(RecoveryAppTypes, RecoveryAppType)

} // namespace Wat_Ui

Q_DECLARE_OPERATORS_FOR_FLAGS(Wat_Ui::RecoveryAppTypes)

namespace TK_ENGINE {

// Progress of the closed libraries runs from 0 to this value.
constexpr int kLibraryProgressMax = 10000;

// What QDeviceListenerObject::getConnectState answers.
enum DeviceConnectState {
    DeviceStateUnknown = -1,  // no connected device has the id
    DeviceStateConnected = 0, // usable
    DeviceStateLocked = 1,    // waits for its passcode
    DeviceStateNotTrusted = 2,
};

// How a device is attached, from the library's connection type text.
enum DeviceConnectType {
    ConnectOther = 0,
    ConnectUSB = 1,
    ConnectWiFi = 2,
};

// The device's mode, from the library's mode text.
enum DeviceMode {
    ModeOther = 0,
    ModeNormal = 1,
    ModeDFU = 2,
    ModeRecovery = 3,
};

// Events of a device backup as QBackupSynchronizerObject emits them.
enum BackupEvent {
    BackupFinished = 0,
    BackupEnded = 1,         // ended without success (after a stop: isStopped() is true)
    BackupFailed = 2,        // ended with a library error
    BackupWaitUnlock = 3,    // the device must be unlocked; stopping is not allowed now
    BackupUnlocked = 4,      // stopping is allowed again
    BackupNeedPassword = 5,  // answer with setPassword, or stopBackup
    BackupTransferring = 6,
    BackupWrongPassword = 7,
};

} // namespace TK_ENGINE
