#pragma once

// Decrypts a backup through the devdata_ calls, as the program does: a
// password check, then a decryption of the asked categories, both polled.

#include "ravel_chat_data.h"

#include <string>

class BackupDecryption
{
public:
    // skipped, when given, gets the number of files the copy left out.
    static bool run(const std::string& folder, const std::string& password, const std::string& destination,
                    devdata_data_category_t categories, uint32_t* skipped = nullptr);
};
