#include "QDataStorage.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace {

struct KeyOrder
{
    template<typename Entry>
    bool operator()(const Entry& entry, const std::string& key) const { return *entry.key < key; }
};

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

const QDataStorage::Entry* QDataStorage::find(const std::string& key) const
{
    const auto at = std::lower_bound(m_values.begin(), m_values.end(), key, KeyOrder());
    return at != m_values.end() && *at->key == key ? &*at : nullptr;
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
    if (const Entry* found = find(key))
        std::memcpy(&value, found->value.data(), std::min(sizeof(T), found->value.size()));
    return value;
}

void QDataStorage::setStringValue(const std::string& key, const std::string& value)
{
    const auto at = std::lower_bound(m_values.begin(), m_values.end(), key, KeyOrder());
    if (at != m_values.end() && *at->key == key)
        at->value = value;
    else
        m_values.insert(at, Entry{sharedKey(key), value});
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
    const Entry* found = find(key);
    return found ? found->value : std::string();
}

int QDataStorage::getIntValue(const std::string& key) const { return readRaw<int>(key); }
long long QDataStorage::getInt64Value(const std::string& key) const { return readRaw<long long>(key); }
bool QDataStorage::getBoolValue(const std::string& key) const { return readRaw<unsigned char>(key) != 0; }
double QDataStorage::getDoubleValue(const std::string& key) const { return readRaw<double>(key); }
