/*
 * Holds a scan's found backups, one heap record each; the scanner replaces the whole list under
 * the mutex, so a reader must hold it as well.
 */
#pragma once

// The scanner's results behind devdata_backup_info_array_t.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct devdata_backup_info
{
    std::string path;
    std::string name;
    std::string version;
    std::string model;
    std::string udid;
    std::string serialNumber;
    bool encrypted = false;
    bool damaged = false;
    std::uint32_t date = 0;
};

struct devdata_backup_info_array
{
    mutable std::mutex mutex;
    std::vector<std::unique_ptr<devdata_backup_info>> items;
};
