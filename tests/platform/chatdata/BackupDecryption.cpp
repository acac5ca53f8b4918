/*
 * Runs one decryption through the devdata_ calls. A decryptor is given the backup folder and
 * checks the password, and is polled until the check ends. It then decrypts the asked categories
 * into destination and is polled again until that ends.
 */
#include "BackupDecryption.h"
#include "EventWait.h"

#include <QTest>

namespace {

// Waits until progress reaches 10000 or -1.
template <typename Read>
int waitForEnd(Read read)
{
    int progress = 0;
    static_cast<void>(EVENTUALLY((read(&progress), progress == 10000 || progress == -1)));
    return progress;
}

} // namespace

bool BackupDecryption::run(const std::string& folder, const std::string& password, const std::string& destination,
                           devdata_data_category_t categories, uint32_t* skipped)
{
    devdata_decryptor_t* decryptor = devdata_decryptor_new();
    bool correct = false;
    // Each step runs only after every earlier one succeeded, so a wrong password (correct stays
    // false) stops before any file is written; only a progress of exactly 10000 counts as done,
    // and the decryptor is released either way.
    bool ok = devdata_decryptor_set_backup_dir_path(decryptor, folder.c_str())
        && devdata_decryptor_start_check_password(decryptor, password.c_str())
        && waitForEnd([decryptor](int* p) { devdata_decryptor_get_check_progress(decryptor, p); }) == 10000
        && devdata_decryptor_get_is_correct(decryptor, &correct) && correct
        && devdata_decryptor_start_decrypt_files(decryptor, destination.c_str(), categories)
        && waitForEnd([decryptor](int* p) { devdata_decryptor_get_decrypt_progress(decryptor, p); }) == 10000
        && (!skipped || devdata_decryptor_get_skipped_file_count(decryptor, skipped));
    devdata_decryptor_release(decryptor);
    return ok;
}
