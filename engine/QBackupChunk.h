#pragma once

#include <string>

#include "IBaseChunk.h"
#include "QEngineDefine.h"

// One backup folder on the computer: what a backup scan reports, what the
// backup history keeps and what the backup list shows. Every field lives in
// the record's value store under its fixed key; texts are UTF-8.
class QBackupChunk : public IBaseChunk
{
public:
    static constexpr const char* kNameKey = "backup_name_key_str";
    static constexpr const char* kBackupPathKey = "BACKUP_PATH_KEY";
    static constexpr const char* kSizeKey = "backup_size_key_str";
    static constexpr const char* kSizeValueKey = "BACKUP_SIZE_VALUE_KEY";
    static constexpr const char* kDateTimeKey = "backup_datetime_key_str";
    static constexpr const char* kDateTimeValueKey = "BACKUP_DATETIME_VALUE_KEY";
    static constexpr const char* kTypeKey = "BACKUP_TYPE_KEY";
    static constexpr const char* kUDIDKey = "BACKUP_UDID_KEY";
    static constexpr const char* kIOSVersionKey = "backup_iOSVersion_key_str";
    static constexpr const char* kSerialNumberKey = "backup_SerialNumber_key_str";
    static constexpr const char* kModelKey = "BACKUP_MODEL_KEY";
    static constexpr const char* kProtectedKey = "backup_protected_key_bool";
    static constexpr const char* kDamagedKey = "backup_damaged_key_bool";
    static constexpr const char* kChatDataDamagedKey = "backup_chat_data_damaged_key_bool";
    static constexpr const char* kInsertTimeKey = "BACKUP_INSERT_TIME";
    static constexpr const char* kAppKey = "BACKUP_APP_KEY";

    QBackupChunk();
    ~QBackupChunk() override;

    void setName(const std::string& name);
    std::string getName() const;
    void setBackupPath(const std::string& path);
    std::string getBackupPath() const;
    void setSize(const std::string& size);
    std::string getSize() const;
    void setSizeValue(long long bytes);
    long long getSizeValue() const;
    void setDateTime(const std::string& date);
    std::string getDateTime() const;
    // Seconds since 1970.
    void setDateTimeValue(long long seconds);
    long long getDateTimeValue() const;
    // The device's product type, e.g. "iPhone14,5".
    void setType(const std::string& type);
    std::string getType() const;
    void setUDID(const std::string& udid);
    std::string getUDID() const;
    void setIOSVersion(const std::string& version);
    std::string getIOSVersion() const;
    void setSerialNumber(const std::string& serial);
    std::string getSerialNumber() const;
    // The device name shown for the product type.
    void setModel(const std::string& model);
    std::string getModel() const;
    void setIsProtected(bool encrypted);
    bool getIsProtected() const;
    // The scan found the backup unreadable (its manifest damaged).
    void setIsDamaged(bool damaged);
    bool getScanFoundDamaged() const;
    // The scan found it unreadable, or a restore's check or a preview found its chat data damaged.
    bool getIsDamaged() const;
    // A restore's check or a preview found the chat data damaged; a scan does not read it.
    void setChatDataDamaged(bool damaged);
    bool getChatDataDamaged() const;
    // When the record joined the backup history, milliseconds since 1970 (UTC).
    void setInsertTime(long long milliseconds);
    long long getInsertTime() const;
    void setAppType(Wat_Ui::RecoveryAppTypes apps);
    Wat_Ui::RecoveryAppTypes appType() const;
};
