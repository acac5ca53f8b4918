#pragma once

// AES-256-CBC with a zero IV, fed in pieces, as backups encrypt each file
// and Manifest.db. Encryption adds PKCS#7 padding; decryption leaves the
// padding in place, since the caller cuts the result to the recorded size.

#include <memory>
#include <string>

struct evp_cipher_ctx_st;

namespace ravel {

class CbcCipher
{
public:
    enum class Direction { Encrypt, Decrypt };

    CbcCipher();
    ~CbcCipher();
    CbcCipher(const CbcCipher&) = delete;
    CbcCipher& operator=(const CbcCipher&) = delete;

    bool start(Direction direction, const std::string& key);
    // Appends the output of this piece to out.
    bool update(const char* data, std::size_t length, std::string& out);
    // Appends the last block; fails for a decryption input that is no whole number of blocks.
    bool finish(std::string& out);

private:
    std::unique_ptr<evp_cipher_ctx_st, void (*)(evp_cipher_ctx_st*)> m_context;
};

} // namespace ravel
