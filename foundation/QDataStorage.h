#pragma once

#include <map>
#include <string>

// Typed values under byte-string keys, kept as the raw native bytes of what
// was stored. Each key is written and read with one type; a missing key reads
// as empty, 0, false or 0.0. The base of every record.
class QDataStorage
{
public:
    QDataStorage() = default;
    virtual ~QDataStorage() = default;

    virtual void setStringValue(const std::string& key, const std::string& value);
    virtual void setIntValue(const std::string& key, int value);
    virtual void setInt64Value(const std::string& key, long long value);
    virtual void setBoolValue(const std::string& key, bool value);
    virtual void setDoubleValue(const std::string& key, double value);

    virtual std::string getStringValue(const std::string& key) const;
    virtual int getIntValue(const std::string& key) const;
    virtual long long getInt64Value(const std::string& key) const;
    virtual bool getBoolValue(const std::string& key) const;
    virtual double getDoubleValue(const std::string& key) const;

private:
    template<typename T>
    void storeRaw(const std::string& key, T value);
    template<typename T>
    T readRaw(const std::string& key) const;

    std::map<std::string, std::string> m_values;
};
