/*
 * Drives an OpenSSL context through AES-256-CBC with an all-zero IV: start makes a fresh context
 * for a 32-byte key, update appends each piece's output to the caller's string, and finish appends
 * the last block and frees the context, after which start must run again.
 */
#include "CbcCipher.h"

#include "BackupCrypto.h"

#include <openssl/evp.h>

namespace ravel {

namespace {
constexpr std::size_t kBlock = 16;
constexpr std::size_t kKeyLength = 32;
}

CbcCipher::CbcCipher()
    : m_context(nullptr, &EVP_CIPHER_CTX_free)
{
}

CbcCipher::~CbcCipher() = default;

bool CbcCipher::start(Direction direction, const std::string& key)
{
    // Any key but exactly 32 bytes is refused.
    if (key.size() != kKeyLength)
        return false;
    m_context.reset(EVP_CIPHER_CTX_new());
    if (!m_context)
        return false;
    const unsigned char iv[kBlock] = {};
    const int encrypt = direction == Direction::Encrypt ? 1 : 0;
    if (EVP_CipherInit_ex(m_context.get(), BackupCrypto::aes256Cbc(), nullptr,
                          reinterpret_cast<const unsigned char*>(key.data()), iv, encrypt) != 1)
        return false;
    // Padding is on only for encryption.
    EVP_CIPHER_CTX_set_padding(m_context.get(), encrypt);
    return true;
}

bool CbcCipher::update(const char* data, std::size_t length, std::string& out)
{
    // The cap keeps length within the int that EVP_CipherUpdate takes.
    if (!m_context || length > 0x7fff0000)
        return false;
    const std::size_t start = out.size();
    // One extra block of room covers what CBC may emit beyond the input; the string is then cut to
    // written, or back to start on failure.
    out.resize(start + length + kBlock);
    int written = 0;
    if (EVP_CipherUpdate(m_context.get(), reinterpret_cast<unsigned char*>(&out[start]), &written,
                         reinterpret_cast<const unsigned char*>(data), static_cast<int>(length)) != 1) {
        out.resize(start);
        return false;
    }
    out.resize(start + static_cast<std::size_t>(written));
    return true;
}

bool CbcCipher::finish(std::string& out)
{
    if (!m_context)
        return false;
    const std::size_t start = out.size();
    out.resize(start + kBlock);
    int written = 0;
    const bool ok = EVP_CipherFinal_ex(m_context.get(), reinterpret_cast<unsigned char*>(&out[start]), &written) == 1;
    out.resize(start + (ok ? static_cast<std::size_t>(written) : 0));
    // The context is dropped even on failure, so further update or finish calls fail until start.
    m_context.reset();
    return ok;
}

} // namespace ravel
