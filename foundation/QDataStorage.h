#pragma once

#include <string>
#include <vector>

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

    // Where an entry's value lies in m_bytes, and its length; npos when absent.
    struct Found
    {
        size_t value;
        size_t size;
    };

    Found find(const std::string& key) const;
    // Keys are the names of record fields, a small fixed set: each is kept once
    // per process, so that a store holds only pointers to them. A chat backup
    // makes hundreds of thousands of records of about ten values each.
    static const std::string* sharedKey(const std::string& key);

    // The entries one after the other, each the address of its shared key,
    // the value's length (32 bits) and the value's bytes, in one block sized
    // to what it holds.
    std::vector<char> m_bytes;
};
