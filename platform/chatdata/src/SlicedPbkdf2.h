#pragma once

// PBKDF2 (HMAC-SHA256 or HMAC-SHA1), computed a slice of rounds at a time so
// that a slow derivation (ten million rounds on real devices) can report
// progress and be stopped between slices. The HMAC is OpenSSL's.

#include <cstdint>
#include <memory>
#include <string>

struct evp_mac_ctx_st;

namespace ravel {

class SlicedPbkdf2
{
public:
    enum class Digest { Sha256, Sha1 };

    SlicedPbkdf2();
    ~SlicedPbkdf2();
    SlicedPbkdf2(const SlicedPbkdf2&) = delete;
    SlicedPbkdf2& operator=(const SlicedPbkdf2&) = delete;

    // A key of keyLength bytes; each digest-sized block of it takes rounds rounds.
    bool start(const std::string& secret, const std::string& salt, std::uint32_t rounds,
               Digest digest = Digest::Sha256, std::size_t keyLength = 32);
    // Runs up to maxRounds more rounds.
    bool run(std::uint32_t maxRounds);

    bool isDone() const { return m_done >= m_total; }
    std::uint64_t roundsDone() const { return m_done; }
    // Rounds of all blocks together.
    std::uint64_t rounds() const { return m_total; }
    // The derived key, once isDone().
    const std::string& key() const { return m_key; }

private:
    bool startBlock();
    void closeBlock();

    std::unique_ptr<evp_mac_ctx_st, void (*)(evp_mac_ctx_st*)> m_mac;
    std::string m_salt;
    std::string m_block;     // U(i) of the current block
    std::string m_sum;       // U(1) xor ... xor U(i) of the current block
    std::string m_key;       // the blocks done so far
    std::size_t m_keyLength = 0;
    std::uint32_t m_blockRounds = 0;
    std::uint32_t m_blockNumber = 0;
    std::uint32_t m_doneInBlock = 0;
    std::uint64_t m_total = 0;
    std::uint64_t m_done = 0;
};

} // namespace ravel
