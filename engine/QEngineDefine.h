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

// The data categories chosen for a scan, parse or export, one bit each.
enum RecoveryType {
    Recovery_Messages = 1,
    Recovery_Contacts = 2,
    Recovery_Photos = 4,
    Recovery_Videos = 8,
    Recovery_Audios = 16,
    Recovery_Documents = 32,
    Recovery_Stickers = 64,
    Recovery_Links = 128,
    Recovery_Others = 256,
    Recovery_All = 511,
};
Q_DECLARE_FLAGS(RecoveryTypes, RecoveryType)

// The category of one parsed node or view, one bit each.
enum typeClassify {
    Classify_Messages = 1,
    Classify_Contacts = 2,
    Classify_Photos = 4,
    Classify_Videos = 8,
    Classify_Audios = 16,
    Classify_Documents = 32,
    Classify_Stickers = 64,
    Classify_Links = 128,
    Classify_Others = 256,
    Classify_MessageAttachments = 512,
};

} // namespace Wat_Ui

Q_DECLARE_OPERATORS_FOR_FLAGS(Wat_Ui::RecoveryAppTypes)
Q_DECLARE_OPERATORS_FOR_FLAGS(Wat_Ui::RecoveryTypes)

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
    BackupDiskFull = 8,      // ended: the computer's disk had no room left (in place of BackupFailed)
};

// What a message attachment is, as stored under "MSG_ATTACHMENT_TYPE"; the
// message viewer, the export and the attachment pictures pick by it.
enum AttachmentKind {
    AttachmentVoiceMessage = 2,  // a voice message whose length is known
    AttachmentVideoCall = 3,
    AttachmentVoiceCall = 4,
    AttachmentVideo = 6,
    AttachmentAudio = 7,
    AttachmentImage = 8,         // a picture or a sticker
    AttachmentLink = 9,
    AttachmentFile = 10,
    AttachmentContactCard = 11,
    AttachmentLocation = 12,
};

// Chat-data categories of the chat apps: a category with one of these bits is chat-app data.
constexpr unsigned long long kChatAppCategoryMask = 0xf8000;

// Quick-mode parse progress: chats fill the first half of the scale, files the second.
constexpr int kParserChatProgressSpan = kLibraryProgressMax / 2;
// File progress is reported once per this many files.
constexpr int kParserFileProgressStep = 50;

} // namespace TK_ENGINE

namespace TK_ENGINE {

// The workers over the chat-data library ask it for progress this often.
constexpr int kLibraryPollMillis = 100;
// A progress value of the chat-data library that says its job failed.
constexpr int kLibraryProgressFailed = -1;

// A job of two steps reports the first on the first tenth of the library's
// scale and the second on the rest: a decryption its password check and its
// copy of the data, a restore from a decrypted copy its decryption and its
// restore.
constexpr int kFirstStepShare = kLibraryProgressMax / 10;

// A library value of the first step on the common scale.
constexpr int firstStepProgress(int value)
{
    return value / (kLibraryProgressMax / kFirstStepShare);
}

// A library value of the second step on the common scale.
constexpr int secondStepProgress(int value)
{
    return kFirstStepShare + int(qint64(value) * (kLibraryProgressMax - kFirstStepShare) / kLibraryProgressMax);
}

// Events of a restore as QBackupRestoreObject emits them.
enum RestoreEvent {
    RestoreFinished = 0,
    RestoreEnded = 1,   // ended without success; after stopRestore it counts as stopped
    RestoreFailed = 2,
    RestoreTransferring = 6, // the check is over: the device takes the data
    RestoreWriting = 8,      // the device's data is being replaced: a stop no longer stops the restore
    RestoreChecking = 100,   // the library's restore started: it checks the backup's chat data before it writes
};

} // namespace TK_ENGINE
