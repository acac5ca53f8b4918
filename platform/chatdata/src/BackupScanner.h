#pragma once

// Finds backups in a folder (a backup folder itself, or a folder of them) that
// hold data of the asked app categories, on its own thread.

#include "ravel_chat_data.h"

#include <atomic>
#include <string>
#include <thread>

struct devdata_backup_info;
struct devdata_backup_info_array;

namespace ravel {

class BackupScanner
{
public:
    ~BackupScanner();

    bool setCategories(devdata_data_category_t categories);
    bool start(const std::string& folder, devdata_backup_info_array* result);
    bool isFinished() const { return m_finished; }
    void stop();

    // "~/Library/Application Support/MobileSync/Backup" when it exists, else
    // "$XDG_DATA_HOME/MobileSync/Backup".
    static std::string defaultFolder();

private:
    void run(std::string folder, devdata_backup_info_array* result);
    void scan(std::string folder, devdata_backup_info_array* result);
    bool summarize(const std::string& folder, devdata_backup_info& info) const;

    devdata_data_category_t m_categories = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{true};
};

} // namespace ravel
