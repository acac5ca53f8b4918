/*
 * Gives each backup field a setter and getter over the base record's value store, keyed by the
 * header constants: texts as strings, byte sizes and times as 64-bit numbers, flags as booleans.
 * Damage is kept in two flags, one from the scan and one for chat data, and getIsDamaged joins
 * them. Code that stores or compares the scan's own finding therefore uses getScanFoundDamaged.
 */
#include "QBackupChunk.h"

QBackupChunk::QBackupChunk()
    : IBaseChunk(false)
{
}

QBackupChunk::~QBackupChunk() = default;

void QBackupChunk::setName(const std::string& name) { setStringValue(kNameKey, name); }
std::string QBackupChunk::getName() const { return getStringValue(kNameKey); }
void QBackupChunk::setBackupPath(const std::string& path) { setStringValue(kBackupPathKey, path); }
std::string QBackupChunk::getBackupPath() const { return getStringValue(kBackupPathKey); }
// The display text and the byte count are kept under separate keys; setting one never updates the
// other. The same holds for the date text and the date value.
void QBackupChunk::setSize(const std::string& size) { setStringValue(kSizeKey, size); }
std::string QBackupChunk::getSize() const { return getStringValue(kSizeKey); }
void QBackupChunk::setSizeValue(long long bytes) { setInt64Value(kSizeValueKey, bytes); }
long long QBackupChunk::getSizeValue() const { return getInt64Value(kSizeValueKey); }
void QBackupChunk::setDateTime(const std::string& date) { setStringValue(kDateTimeKey, date); }
std::string QBackupChunk::getDateTime() const { return getStringValue(kDateTimeKey); }
void QBackupChunk::setDateTimeValue(long long seconds) { setInt64Value(kDateTimeValueKey, seconds); }
long long QBackupChunk::getDateTimeValue() const { return getInt64Value(kDateTimeValueKey); }
void QBackupChunk::setType(const std::string& type) { setStringValue(kTypeKey, type); }
std::string QBackupChunk::getType() const { return getStringValue(kTypeKey); }
void QBackupChunk::setUDID(const std::string& udid) { setStringValue(kUDIDKey, udid); }
std::string QBackupChunk::getUDID() const { return getStringValue(kUDIDKey); }
void QBackupChunk::setIOSVersion(const std::string& version) { setStringValue(kIOSVersionKey, version); }
std::string QBackupChunk::getIOSVersion() const { return getStringValue(kIOSVersionKey); }
void QBackupChunk::setSerialNumber(const std::string& serial) { setStringValue(kSerialNumberKey, serial); }
std::string QBackupChunk::getSerialNumber() const { return getStringValue(kSerialNumberKey); }
void QBackupChunk::setModel(const std::string& model) { setStringValue(kModelKey, model); }
std::string QBackupChunk::getModel() const { return getStringValue(kModelKey); }
void QBackupChunk::setIsProtected(bool encrypted) { setBoolValue(kProtectedKey, encrypted); }
bool QBackupChunk::getIsProtected() const { return getBoolValue(kProtectedKey); }
// Writes only the scan flag, so setIsDamaged(false) leaves getIsDamaged true while the chat-data
// flag is set.
void QBackupChunk::setIsDamaged(bool damaged) { setBoolValue(kDamagedKey, damaged); }
bool QBackupChunk::getScanFoundDamaged() const { return getBoolValue(kDamagedKey); }
// True when either flag is set: a scan-clean backup with damaged chat data still reads as damaged.
bool QBackupChunk::getIsDamaged() const { return getScanFoundDamaged() || getChatDataDamaged(); }
void QBackupChunk::setChatDataDamaged(bool damaged) { setBoolValue(kChatDataDamagedKey, damaged); }
bool QBackupChunk::getChatDataDamaged() const { return getBoolValue(kChatDataDamagedKey); }
void QBackupChunk::setInsertTime(long long milliseconds) { setInt64Value(kInsertTimeKey, milliseconds); }
long long QBackupChunk::getInsertTime() const { return getInt64Value(kInsertTimeKey); }
// The app flags are stored as one int; appType rebuilds the flag set from it, so a combination
// such as two apps round-trips intact.
void QBackupChunk::setAppType(Wat_Ui::RecoveryAppTypes apps) { setIntValue(kAppKey, int(apps)); }
Wat_Ui::RecoveryAppTypes QBackupChunk::appType() const { return Wat_Ui::RecoveryAppTypes(QFlag(getIntValue(kAppKey))); }
