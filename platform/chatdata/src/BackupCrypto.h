#pragma once

// The cryptography of encrypted backups, all of it delegated to OpenSSL:
// random keys, PBKDF2, AES key wrap (RFC 3394) and AES-256-CBC.

#include <openssl/types.h>

#include <cstdint>
#include <string>

namespace ravel {

class BackupCrypto
{
public:
    static bool randomBytes(std::size_t count, std::string& bytes);
    static bool pbkdf2Sha1(const std::string& secret, const std::string& salt, std::uint32_t rounds,
                           std::string& key);
    static bool pbkdf2Sha256(const std::string& secret, const std::string& salt, std::uint32_t rounds,
                             std::string& key);
    // 32-byte key encryption key; wrapped output is 8 bytes longer than the key.
    static bool aesWrap(const std::string& kek, const std::string& key, std::string& wrapped);
    // False when the integrity check fails, i.e. the key encryption key is wrong.
    static bool aesUnwrap(const std::string& kek, const std::string& wrapped, std::string& key);
    // Overwrites a password or key before its memory is given back, then empties it.
    static void wipe(std::string& secret);

    // Algorithms looked up once for the whole process: OpenSSL would otherwise
    // look them up, under a lock, at every use, i.e. several times per file.
    static const EVP_CIPHER* aes256Cbc();
};

} // namespace ravel
