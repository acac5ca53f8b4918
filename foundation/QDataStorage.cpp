#include "QDataStorage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace {

constexpr size_t kHeader = sizeof(const std::string*) + sizeof(uint32_t);
constexpr size_t kAbsent = std::string::npos;

} // namespace

const std::string* QDataStorage::sharedKey(const std::string& key)
{
    static std::mutex mutex;
    // Elements of a node-based set keep their address as it grows. The set is
    // never freed: records destroyed during exit may still look keys up.
    static auto* keys = new std::unordered_set<std::string>();
    std::lock_guard<std::mutex> lock(mutex);
    return &*keys->insert(key).first;
}

QDataStorage::Found QDataStorage::find(const std::string& key) const
{
    const char* bytes = m_bytes.data();
    for (size_t at = 0; at < m_bytes.size();) {
        const std::string* entryKey = nullptr;
        uint32_t size = 0;
        std::memcpy(&entryKey, bytes + at, sizeof(entryKey));
        std::memcpy(&size, bytes + at + sizeof(entryKey), sizeof(size));
        if (*entryKey == key)
            return Found{at + kHeader, size};
        at += kHeader + size;
    }
    return Found{kAbsent, 0};
}

template<typename T>
void QDataStorage::storeRaw(const std::string& key, T value)
{
    setStringValue(key, std::string(reinterpret_cast<const char*>(&value), sizeof(T)));
}

template<typename T>
T QDataStorage::readRaw(const std::string& key) const
{
    T value {};
    // A value narrower than T fills only its own bytes; the rest stay zero.
    const Found found = find(key);
    if (found.value != kAbsent)
        std::memcpy(&value, m_bytes.data() + found.value, std::min(sizeof(T), found.size));
    return value;
}

void QDataStorage::setStringValue(const std::string& key, const std::string& value)
{
    const Found found = find(key);
    if (found.value != kAbsent && found.size == value.size()) {
        std::copy(value.begin(), value.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(found.value));
        return;
    }
    const std::string* shared = found.value != kAbsent ? nullptr : sharedKey(key);
    if (found.value != kAbsent) {
        // The entry moves to the end with its new length.
        const auto start = m_bytes.begin() + static_cast<std::ptrdiff_t>(found.value - kHeader);
        std::memcpy(&shared, &*start, sizeof(shared));
        m_bytes.erase(start, start + static_cast<std::ptrdiff_t>(kHeader + found.size));
    }
    const uint32_t size = static_cast<uint32_t>(value.size());
    // Grown to the exact size: a record's store stays as small as its values.
    m_bytes.reserve(m_bytes.size() + kHeader + size);
    const char* keyBytes = reinterpret_cast<const char*>(&shared);
    const char* sizeBytes = reinterpret_cast<const char*>(&size);
    m_bytes.insert(m_bytes.end(), keyBytes, keyBytes + sizeof(shared));
    m_bytes.insert(m_bytes.end(), sizeBytes, sizeBytes + sizeof(size));
    m_bytes.insert(m_bytes.end(), value.begin(), value.end());
}

void QDataStorage::setIntValue(const std::string& key, int value) { storeRaw(key, value); }
void QDataStorage::setInt64Value(const std::string& key, long long value) { storeRaw(key, value); }
void QDataStorage::setDoubleValue(const std::string& key, double value) { storeRaw(key, value); }

void QDataStorage::setBoolValue(const std::string& key, bool value)
{
    storeRaw(key, static_cast<unsigned char>(value ? 1 : 0));
}

std::string QDataStorage::getStringValue(const std::string& key) const
{
    const Found found = find(key);
    return found.value != kAbsent ? std::string(m_bytes.data() + found.value, found.size) : std::string();
}

int QDataStorage::getIntValue(const std::string& key) const { return readRaw<int>(key); }
long long QDataStorage::getInt64Value(const std::string& key) const { return readRaw<long long>(key); }
bool QDataStorage::getBoolValue(const std::string& key) const { return readRaw<unsigned char>(key) != 0; }
double QDataStorage::getDoubleValue(const std::string& key) const { return readRaw<double>(key); }
