#include "SlicedPbkdf2.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace ravel {

namespace {
constexpr std::size_t kBlockLength = 32;
}

SlicedPbkdf2::SlicedPbkdf2()
    : m_mac(nullptr, &EVP_MAC_CTX_free)
{
}

SlicedPbkdf2::~SlicedPbkdf2() = default;

bool SlicedPbkdf2::start(const std::string& secret, const std::string& salt, std::uint32_t rounds)
{
    m_rounds = rounds;
    m_done = 0;
    m_key.clear();
    if (rounds == 0)
        return false;
    EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (!hmac)
        return false;
    m_mac.reset(EVP_MAC_CTX_new(hmac));
    EVP_MAC_free(hmac);
    if (!m_mac)
        return false;
    char digestName[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
        OSSL_PARAM_construct_end(),
    };
    // An empty secret still needs a non-null key pointer, or the key is not set.
    static const unsigned char emptyKey = 0;
    const auto* key = secret.empty() ? &emptyKey : reinterpret_cast<const unsigned char*>(secret.data());
    if (EVP_MAC_init(m_mac.get(), key, secret.size(), params) != 1)
        return false;

    std::string first = salt;
    first.append("\x00\x00\x00\x01", 4);
    m_block.assign(kBlockLength, '\0');
    std::size_t length = 0;
    if (EVP_MAC_update(m_mac.get(), reinterpret_cast<const unsigned char*>(first.data()), first.size()) != 1
        || EVP_MAC_final(m_mac.get(), reinterpret_cast<unsigned char*>(&m_block[0]), &length, kBlockLength) != 1
        || length != kBlockLength)
        return false;
    m_key = m_block;
    m_done = 1;
    return true;
}

bool SlicedPbkdf2::run(std::uint32_t maxRounds)
{
    if (!m_mac)
        return false;
    auto* block = reinterpret_cast<unsigned char*>(&m_block[0]);
    for (std::uint32_t i = 0; i < maxRounds && m_done < m_rounds; ++i, ++m_done) {
        std::size_t length = 0;
        // A null key re-uses the key given to start().
        if (EVP_MAC_init(m_mac.get(), nullptr, 0, nullptr) != 1
            || EVP_MAC_update(m_mac.get(), block, kBlockLength) != 1
            || EVP_MAC_final(m_mac.get(), block, &length, kBlockLength) != 1)
            return false;
        for (std::size_t b = 0; b < kBlockLength; ++b)
            m_key[b] = static_cast<char>(m_key[b] ^ m_block[b]);
    }
    return true;
}

} // namespace ravel
