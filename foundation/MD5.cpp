/*
 * Wraps QCryptographicHash in the MD5 interface. Bytes from either update go through addBytes into
 * the hash until finalize stores the hex digest and resets the hash. After that, further bytes are
 * dropped, and hexdigest, md5 and the stream operator all return the stored text.
 */
#include "MD5.h"

#include <algorithm>
#include <ostream>

MD5::MD5()
    : m_hash(QCryptographicHash::Md5)
{
}

MD5::MD5(const std::string& text)
    : MD5()
{
    addBytes(text.data(), text.size());
    finalize();
}

void MD5::update(const unsigned char* data, unsigned int length)
{
    update(reinterpret_cast<const char*>(data), length);
}

void MD5::update(const char* data, unsigned int length)
{
    addBytes(data, length);
}

void MD5::addBytes(const char* data, size_t length)
{
    // A finished digest or null data adds nothing, so late updates cannot change a stored digest.
    if (m_finalized || !data)
        return;
    // The hash takes an int length: feed long inputs in slices.
    constexpr size_t kSlice = 1u << 30;
    // The slices keep each length within an int: a 3 GiB input goes in as three 1 GiB slices.
    while (length > 0) {
        const size_t slice = std::min(length, kSlice);
        m_hash.addData(data, static_cast<int>(slice));
        data += slice;
        length -= slice;
    }
}

MD5& MD5::finalize()
{
    if (!m_finalized) {
        m_hexDigest = m_hash.result().toHex().toStdString();
        // Only m_hexDigest is read afterwards, so the hash's state can be dropped.
        m_hash.reset();
        m_finalized = true;
    }
    return *this;
}

std::string MD5::hexdigest() const { return m_hexDigest; }
std::string MD5::md5() const { return hexdigest(); }

std::ostream& operator<<(std::ostream& out, const MD5& digest)
{
    return out << digest.hexdigest();
}
