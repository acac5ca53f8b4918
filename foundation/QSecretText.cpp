/*
 * Zeroes string and byte-array storage through volatile writes, then empties the variable.
 */
#include "QSecretText.h"

#include <cstddef>

namespace {

void wipeBytes(void* data, std::size_t size)
{
    // Writes through volatile so the stores are kept even though the memory is released next.
    volatile unsigned char* byte = static_cast<volatile unsigned char*>(data);
    while (size--)
        *byte++ = 0;
}

} // namespace

void QSecretText::wipe(QString& text)
{
    // While another copy shares the data, data() would detach and wipe only a fresh copy.
    if (!text.isEmpty() && text.isDetached())
        wipeBytes(text.data(), std::size_t(text.size()) * sizeof(QChar));
    text.clear();
}

void QSecretText::wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty() && bytes.isDetached())
        wipeBytes(bytes.data(), std::size_t(bytes.size()));
    bytes.clear();
}
