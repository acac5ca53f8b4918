/*
 * Finds device backups on a worker thread: a folder counts when it holds regular Manifest.plist
 * and Manifest.db files, either itself or as a direct subfolder. Each candidate is summarized
 * through an ArchiveSession and kept if a selected chat app has data there, or if it is damaged
 * without naming its apps. The results replace the caller's list in one step under its mutex.
 * start needs categories that name at least one app.
 */
#include "BackupScanner.h"

#include "ArchiveSession.h"
#include "BackupInfoList.h"
#include "BackupPaths.h"
#include "ChatAppCatalog.h"
#include "ChatDataLog.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <limits>

namespace ravel {

namespace {

// Links and special files are not looked through: opening a FIFO would block the scan.
bool holdsBackup(const std::filesystem::path& folder)
{
    std::error_code code;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(folder / "Manifest.plist", code))
        && std::filesystem::is_regular_file(std::filesystem::symlink_status(folder / "Manifest.db", code));
}

std::string environment(const char* name)
{
    // getenv returns null for an unset variable; that becomes the empty string.
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

BackupScanner::~BackupScanner()
{
    stop();
}

bool BackupScanner::setCategories(devdata_data_category_t categories)
{
    if (ChatAppCatalog::appsOf(categories).empty())
        return false;
    m_categories = categories;
    return true;
}

std::string BackupScanner::defaultFolder()
{
    const std::string home = environment("HOME");
    const std::string apple = home + "/Library/Application Support/MobileSync/Backup";
    std::error_code code;
    // The sync folder under HOME wins when it exists; otherwise XDG_DATA_HOME, or
    // HOME/.local/share when that is unset or empty, gets MobileSync/Backup appended, e.g.
    // /home/u/.local/share/MobileSync/Backup.
    if (!home.empty() && std::filesystem::is_directory(apple, code))
        return apple;
    std::string data = environment("XDG_DATA_HOME");
    if (data.empty())
        data = home + "/.local/share";
    return data + "/MobileSync/Backup";
}

bool BackupScanner::start(const std::string& folder, devdata_backup_info_array* result)
{
    // Any earlier scan is stopped and joined first, so at most one worker runs and m_thread can be
    // reassigned without std::terminate.
    stop();
    if (!result || folder.empty() || m_categories == 0)
        return false;
    m_stop = false;
    m_finished = false;
    m_thread = std::thread(&BackupScanner::run, this, folder, result);
    return true;
}

void BackupScanner::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool BackupScanner::summarize(const std::string& folder, devdata_backup_info& info) const
{
    ArchiveSession session;
    // An encrypted backup's manifest is read once its password is known.
    const bool opened = session.open(folder);
    // Damaged means the folder did not open, or a plain backup's manifest did not; an encrypted
    // manifest is not judged here.
    info.damaged = !opened || (!session.isEncrypted() && !session.openManifest());
    if (info.damaged)
        ChatDataLog::write("A damaged backup, %s: %s", folder.c_str(), session.errorText().c_str());
    const auto apps = ChatAppCatalog::appsOf(m_categories);
    const bool hasData = std::any_of(apps.begin(), apps.end(),
                                     [&session](const ChatApp* app) { return ChatAppCatalog::hasData(session, *app); });
    // A damaged backup stays listed, so that opening it says why it cannot be
    // read; in every app's list when it does not tell which apps it holds.
    if (!hasData && !(info.damaged && session.applications().empty()))
        return false;
    const BackupDeviceInfo& device = session.device();
    info.path = folder;
    info.name = device.deviceName;
    info.version = device.productVersion;
    info.model = device.productType;
    // Info.plist spells the UDID in capitals, the backup's folder name in
    // small letters: one spelling, whichever of the two is there.
    info.udid = device.udid.empty() ? std::filesystem::path(folder).filename().string() : device.udid;
    std::transform(info.udid.begin(), info.udid.end(), info.udid.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    info.serialNumber = device.serialNumber;
    info.encrypted = session.isEncrypted();
    // Clamping before narrowing turns a negative date into 0 and one past the 32-bit range into
    // UINT32_MAX instead of wrapping.
    const auto maximum = static_cast<std::time_t>(std::numeric_limits<std::uint32_t>::max());
    info.date = static_cast<std::uint32_t>(std::clamp<std::time_t>(device.lastBackupDate, 0, maximum));
    return true;
}

void BackupScanner::run(std::string folder, devdata_backup_info_array* result)
{
    try {
        scan(folder, result);
    } catch (const std::bad_alloc&) {
        ChatDataLog::write("Scan of %s failed: not enough memory.", folder.c_str());
    }
    // Set after the scan returns or runs out of memory.
    m_finished = true;
}

void BackupScanner::scan(std::string folder, devdata_backup_info_array* result)
{
    // Trailing slashes are trimmed but a lone "/" is kept; "/b/" becomes "/b".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::vector<std::string> candidates;
    std::error_code code;
    if (holdsBackup(folder)) {
        candidates.push_back(folder);
    } else {
        // Only direct subfolders are searched; a listing error ends the loop with what was found
        // so far.
        for (std::filesystem::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
            if (it->is_directory(code) && holdsBackup(it->path()))
                candidates.push_back(it->path().string());
        }
        std::sort(candidates.begin(), candidates.end());
    }

    std::vector<std::unique_ptr<devdata_backup_info>> found;
    for (const std::string& candidate : candidates) {
        // A stop is seen only between backups, so it waits for the one being summarized.
        if (m_stop)
            break;
        auto info = std::make_unique<devdata_backup_info>();
        if (summarize(candidate, *info))
            found.push_back(std::move(info));
    }
    ChatDataLog::write("Scanned %s: %zu backups with chat data.", folder.c_str(), found.size());
    {
        // The old items are replaced as a whole, even by an empty list, so a reader holding the
        // mutex never sees a half-filled list.
        std::lock_guard<std::mutex> lock(result->mutex);
        result->items = std::move(found);
    }
}

} // namespace ravel
