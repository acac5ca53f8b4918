/*
 * Thin wrappers over OpenSSL for encrypted backups: random bytes, PBKDF2 with SHA-1 or SHA-256,
 * AES-256 key wrap and unwrap, and wiping secrets. The functions that produce output build it in a
 * local buffer and swap it in only on success, so a failed call leaves the caller's string as it
 * was.
 */
#include "BackupCrypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace ravel {

namespace {

constexpr std::size_t kKeyLength = 32;

const EVP_CIPHER* aes256Wrap()
{
    // A function-local static is initialised once, even when several threads call first.
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-WRAP", nullptr);
    return cipher;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

bool runKeyWrap(bool wrap, const std::string& kek, const std::string& input, std::string& output)
{
    // Refused before OpenSSL is called: a key encryption key other than 32 bytes, or input shorter
    // than 16 bytes or not a multiple of 8.
    if (kek.size() != kKeyLength || input.size() < 16 || input.size() % 8 != 0)
        return false;
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context)
        return false;
    // OpenSSL refuses wrap-mode ciphers in an EVP context unless this flag is set.
    EVP_CIPHER_CTX_set_flags(context.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
    const auto* key = reinterpret_cast<const unsigned char*>(kek.data());
    if (EVP_CipherInit_ex(context.get(), aes256Wrap(), nullptr, key, nullptr, wrap ? 1 : 0) != 1)
        return false;
    // Room for the input plus 16 bytes, more than either direction needs: a 32-byte key wraps to
    // 40 bytes, and 40 unwrap to 32.
    std::string result(input.size() + 16, '\0');
    int written = 0;
    // An unwrap whose integrity check fails makes these calls fail, so the function returns false.
    if (EVP_CipherUpdate(context.get(), reinterpret_cast<unsigned char*>(&result[0]), &written,
                         reinterpret_cast<const unsigned char*>(input.data()), static_cast<int>(input.size())) != 1
        || written <= 0)
        return false;
    int tail = 0;
    if (EVP_CipherFinal_ex(context.get(), reinterpret_cast<unsigned char*>(&result[0]) + written, &tail) != 1)
        return false;
    result.resize(static_cast<std::size_t>(written + tail));
    output.swap(result);
    return true;
}

bool runPbkdf2(const EVP_MD* digest, const std::string& secret, const std::string& salt, std::uint32_t rounds,
               std::string& key)
{
    // Zero rounds are refused, and the upper bound keeps the count within the int
    // PKCS5_PBKDF2_HMAC takes.
    if (rounds == 0 || rounds > 0x7fffffff)
        return false;
    // The derived key is 32 bytes whichever digest is used.
    std::string result(kKeyLength, '\0');
    if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          static_cast<int>(rounds), digest, static_cast<int>(kKeyLength),
                          reinterpret_cast<unsigned char*>(&result[0])) != 1)
        return false;
    key.swap(result);
    return true;
}

} // namespace

const EVP_CIPHER* BackupCrypto::aes256Cbc()
{
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    return cipher;
}

bool BackupCrypto::randomBytes(std::size_t count, std::string& bytes)
{
    std::string result(count, '\0');
    // A count of zero calls nothing and yields an empty string.
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(&result[0]), static_cast<int>(count)) != 1)
        return false;
    bytes.swap(result);
    return true;
}

bool BackupCrypto::pbkdf2Sha1(const std::string& secret, const std::string& salt, std::uint32_t rounds,
                              std::string& key)
{
    return runPbkdf2(EVP_sha1(), secret, salt, rounds, key);
}

bool BackupCrypto::pbkdf2Sha256(const std::string& secret, const std::string& salt, std::uint32_t rounds,
                                std::string& key)
{
    return runPbkdf2(EVP_sha256(), secret, salt, rounds, key);
}

bool BackupCrypto::aesWrap(const std::string& kek, const std::string& key, std::string& wrapped)
{
    return runKeyWrap(true, kek, key, wrapped);
}

bool BackupCrypto::aesUnwrap(const std::string& kek, const std::string& wrapped, std::string& key)
{
    return runKeyWrap(false, kek, wrapped, key);
}

void BackupCrypto::wipe(std::string& secret)
{
    // OPENSSL_cleanse overwrites in a way the compiler does not drop, unlike a plain store before
    // clear().
    if (!secret.empty())
        OPENSSL_cleanse(&secret[0], secret.size());
    secret.clear();
}

} // namespace ravel
