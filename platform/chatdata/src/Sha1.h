#pragma once

// SHA-1, for the file ids of a backup's manifest. Not through OpenSSL: its
// digest lookup loads and starts most of that library (2 MB of its code) for
// a backup that needs no decryption at all.

#include <string>
#include <string_view>

namespace ravel {

class Sha1
{
public:
    // The digest as 40 lower-case hex digits.
    static std::string hexOf(std::string_view text);
};

} // namespace ravel
