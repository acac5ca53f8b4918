#include "QDataStorage.h"

#include <algorithm>
#include <cstring>

template<typename T>
void QDataStorage::storeRaw(const std::string& key, T value)
{
    m_values[key] = std::string(reinterpret_cast<const char*>(&value), sizeof(T));
}

template<typename T>
T QDataStorage::readRaw(const std::string& key) const
{
    T value {};
    const auto found = m_values.find(key);
    // A value narrower than T fills only its own bytes; the rest stay zero.
    if (found != m_values.end())
        std::memcpy(&value, found->second.data(), std::min(sizeof(T), found->second.size()));
    return value;
}

void QDataStorage::setStringValue(const std::string& key, const std::string& value) { m_values[key] = value; }
void QDataStorage::setIntValue(const std::string& key, int value) { storeRaw(key, value); }
void QDataStorage::setInt64Value(const std::string& key, long long value) { storeRaw(key, value); }
void QDataStorage::setDoubleValue(const std::string& key, double value) { storeRaw(key, value); }

void QDataStorage::setBoolValue(const std::string& key, bool value)
{
    storeRaw(key, static_cast<unsigned char>(value ? 1 : 0));
}

std::string QDataStorage::getStringValue(const std::string& key) const
{
    const auto found = m_values.find(key);
    return found == m_values.end() ? std::string() : found->second;
}

int QDataStorage::getIntValue(const std::string& key) const { return readRaw<int>(key); }
long long QDataStorage::getInt64Value(const std::string& key) const { return readRaw<long long>(key); }
bool QDataStorage::getBoolValue(const std::string& key) const { return readRaw<unsigned char>(key) != 0; }
double QDataStorage::getDoubleValue(const std::string& key) const { return readRaw<double>(key); }
