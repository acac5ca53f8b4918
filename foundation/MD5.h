#pragma once

#include <QCryptographicHash>

#include <cstddef>
#include <iosfwd>
#include <string>

// The MD5 digest, used to derive stable folder names (never for security).
class MD5
{
public:
    MD5();
    // Digests the text's bytes at once and finalises.
    explicit MD5(const std::string& text);
    MD5(const MD5&) = delete;
    MD5& operator=(const MD5&) = delete;

    // Bytes added after finalize are ignored.
    void update(const unsigned char* data, unsigned int length);
    void update(const char* data, unsigned int length);
    // A second call does nothing.
    MD5& finalize();
    // 32 lowercase hexadecimal digits; empty before finalize.
    std::string hexdigest() const;
    std::string md5() const;

private:
    void addBytes(const char* data, size_t length);

    bool m_finalized = false;
    QCryptographicHash m_hash;
    std::string m_hexDigest;
};

std::ostream& operator<<(std::ostream& out, const MD5& digest);
