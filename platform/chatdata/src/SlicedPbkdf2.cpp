/*
 * Derives a PBKDF2 key over OpenSSL's HMAC, a few rounds per call. start keys an HMAC context with
 * the secret and computes round 1 of block 1. Each run call then does up to maxRounds more rounds,
 * xoring each U into the block's sum. When a block's last round is done, its sum is appended to
 * m_key and the next call starts the next block. m_done and m_total count rounds over all blocks,
 * so progress and isDone span the whole key.
 */
#include "SlicedPbkdf2.h"

#include "BackupCrypto.h"

#include <algorithm>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace ravel {

SlicedPbkdf2::SlicedPbkdf2()
    : m_mac(nullptr, &EVP_MAC_CTX_free)
{
}

SlicedPbkdf2::~SlicedPbkdf2()
{
    // Intermediate rounds and the key are wiped before the strings are freed.
    BackupCrypto::wipe(m_block);
    BackupCrypto::wipe(m_sum);
    BackupCrypto::wipe(m_key);
}

bool SlicedPbkdf2::start(const std::string& secret, const std::string& salt, std::uint32_t rounds, Digest digest,
                         std::size_t keyLength)
{
    // Cleared before any check, so a failed start leaves no key from an earlier derivation.
    BackupCrypto::wipe(m_key);
    m_total = 0;
    m_done = 0;
    if (rounds == 0 || keyLength == 0)
        return false;
    EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (!hmac)
        return false;
    m_mac.reset(EVP_MAC_CTX_new(hmac));
    // The new context keeps its own reference to the fetched HMAC, so the fetch's reference can be
    // dropped at once.
    EVP_MAC_free(hmac);
    if (!m_mac)
        return false;
    const char* digestName = digest == Digest::Sha1 ? "SHA1" : "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(digestName), 0),
        OSSL_PARAM_construct_end(),
    };
    // An empty secret still needs a non-null key pointer, or the key is not set.
    static const unsigned char emptyKey = 0;
    const auto* key = secret.empty() ? &emptyKey : reinterpret_cast<const unsigned char*>(secret.data());
    if (EVP_MAC_init(m_mac.get(), key, secret.size(), params) != 1)
        return false;
    const std::size_t blockLength = EVP_MAC_CTX_get_mac_size(m_mac.get());
    if (blockLength == 0)
        return false;
    m_salt = salt;
    m_keyLength = keyLength;
    m_blockRounds = rounds;
    m_blockNumber = 0;
    // Rounds per block times the number of blocks, rounded up. A 32-byte key with 20-byte SHA-1
    // blocks takes 2 blocks, so 10000 rounds give 20000; with SHA-256 it takes 1 block.
    m_total = static_cast<std::uint64_t>(rounds) * ((keyLength + blockLength - 1) / blockLength);
    return startBlock();
}

// U(1) = HMAC(secret, salt || INT(block number)), the first round of a block.
bool SlicedPbkdf2::startBlock()
{
    ++m_blockNumber;
    std::string first = m_salt;
    // The block number is appended as 4 big-endian bytes, so block 1 adds 00 00 00 01.
    for (int shift = 24; shift >= 0; shift -= 8)
        first.push_back(static_cast<char>((m_blockNumber >> shift) & 0xff));
    const std::size_t blockLength = EVP_MAC_CTX_get_mac_size(m_mac.get());
    m_block.assign(blockLength, '\0');
    std::size_t length = 0;
    if (EVP_MAC_init(m_mac.get(), nullptr, 0, nullptr) != 1
        || EVP_MAC_update(m_mac.get(), reinterpret_cast<const unsigned char*>(first.data()), first.size()) != 1
        || EVP_MAC_final(m_mac.get(), reinterpret_cast<unsigned char*>(&m_block[0]), &length, blockLength) != 1
        || length != blockLength)
        return false;
    m_sum = m_block;
    m_doneInBlock = 1;
    ++m_done;
    // With rounds equal to 1, a block is finished by its first round alone.
    if (m_doneInBlock == m_blockRounds)
        closeBlock();
    return true;
}

void SlicedPbkdf2::closeBlock()
{
    // The last block is cut to what the key still lacks. A 32-byte key from SHA-1 takes 20 bytes
    // of the first block and 12 of the second.
    m_key.append(m_sum, 0, std::min(m_sum.size(), m_keyLength - m_key.size()));
}

bool SlicedPbkdf2::run(std::uint32_t maxRounds)
{
    if (!m_mac)
        return false;
    // m_block was sized to the digest length by startBlock.
    const std::size_t blockLength = m_block.size();
    auto* block = reinterpret_cast<unsigned char*>(&m_block[0]);
    for (std::uint32_t i = 0; i < maxRounds && !isDone(); ++i) {
        // The previous block is complete, so this turn's round is U(1) of the next block, and it
        // counts against maxRounds like any other round.
        if (m_doneInBlock == m_blockRounds) {
            if (!startBlock())
                return false;
            // startBlock reassigned m_block, so the pointer must be taken again.
            block = reinterpret_cast<unsigned char*>(&m_block[0]);
        } else {
            std::size_t length = 0;
            // A null key re-uses the key given to start().
            if (EVP_MAC_init(m_mac.get(), nullptr, 0, nullptr) != 1
                || EVP_MAC_update(m_mac.get(), block, blockLength) != 1
                || EVP_MAC_final(m_mac.get(), block, &length, blockLength) != 1)
                return false;
            for (std::size_t b = 0; b < blockLength; ++b)
                m_sum[b] = static_cast<char>(m_sum[b] ^ m_block[b]);
            ++m_doneInBlock;
            ++m_done;
            if (m_doneInBlock == m_blockRounds)
                closeBlock();
        }
    }
    // Also true when the derivation was already done and nothing ran.
    return true;
}

} // namespace ravel
