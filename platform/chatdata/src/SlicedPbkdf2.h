#pragma once

// PBKDF2-HMAC-SHA256 for one 32-byte block, computed a slice of rounds at a
// time so that a slow derivation (ten million rounds on real devices) can
// report progress and be stopped between slices. The HMAC is OpenSSL's.

#include <cstdint>
#include <memory>
#include <string>

struct evp_mac_ctx_st;

namespace ravel {

class SlicedPbkdf2
{
public:
    SlicedPbkdf2();
    ~SlicedPbkdf2();
    SlicedPbkdf2(const SlicedPbkdf2&) = delete;
    SlicedPbkdf2& operator=(const SlicedPbkdf2&) = delete;

    bool start(const std::string& secret, const std::string& salt, std::uint32_t rounds);
    // Runs up to maxRounds more rounds.
    bool run(std::uint32_t maxRounds);

    bool isDone() const { return m_done >= m_rounds; }
    std::uint32_t roundsDone() const { return m_done; }
    std::uint32_t rounds() const { return m_rounds; }
    // The derived key, once isDone().
    const std::string& key() const { return m_key; }

private:
    std::unique_ptr<evp_mac_ctx_st, void (*)(evp_mac_ctx_st*)> m_mac;
    std::string m_block;  // U(i)
    std::string m_key;    // U(1) xor ... xor U(i)
    std::uint32_t m_rounds = 0;
    std::uint32_t m_done = 0;
};

} // namespace ravel
