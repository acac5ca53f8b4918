#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Typed values under byte-string keys, kept as the raw native bytes of what
// was stored. Each key is written and read with one type; a missing key reads
// as empty, 0, false or 0.0. The base of every record.
//
// Texts that many records repeat (a sender's name, a picture's or file's path)
// can be stored shared: one copy per process while any record holds it, read
// and replaced under their keys like any other text.
class QDataStorage
{
public:
    QDataStorage() = default;
    QDataStorage(const QDataStorage& other);
    QDataStorage& operator=(const QDataStorage& other);
    virtual ~QDataStorage();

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

    // The same for keys given as literals, as the record classes name their
    // fields: no std::string is made for the key of each call.
    void setStringValue(const char* key, const std::string& value);
    void setIntValue(const char* key, int value);
    void setInt64Value(const char* key, long long value);
    void setBoolValue(const char* key, bool value);
    void setDoubleValue(const char* key, double value);
    std::string getStringValue(const char* key) const;
    int getIntValue(const char* key) const;
    long long getInt64Value(const char* key) const;
    bool getBoolValue(const char* key) const;
    double getDoubleValue(const char* key) const;

protected:
    // Stores value once for every record that shares it; short texts, which
    // cost less than a reference, are kept in place.
    void setSharedText(const char* key, const std::string& value);

private:
    // Where an entry lies in the block and what its value is.
    struct Entry
    {
        size_t start;    // the entry's first byte
        size_t value;    // the value's first stored byte
        size_t end;      // one past the entry
        size_t width;    // the value's length as stored by its setter
        unsigned kind;
    };

    void putText(std::string_view key, const std::string& value);
    // Where the value's bytes are: in the block, or in the shared text it names.
    const char* valueBytes(const Entry& entry) const;
    // Calls visit with every shared text the block refers to.
    // Visits each stored entry in order until visit answers true.
    template<typename Visit>
    bool forEachEntry(Visit visit) const;
    template<typename Visit>
    void forEachShared(Visit visit) const;
    std::string text(std::string_view key) const;
    template<typename T>
    void storeRaw(std::string_view key, T value);
    template<typename T>
    T readRaw(std::string_view key) const;

    // The entry of the key with that number.
    bool find(size_t key, Entry& entry) const;
    // Stores stored bytes of a value of the kind's width; a number's high zero
    // bytes are left out and read back as zeros.
    void put(std::string_view key, const char* bytes, size_t stored, unsigned kind);
    size_t used() const;
    void reserve(size_t size);

    // The entries one after the other in one block sized to what it holds:
    // the key's number and the value's length and kind as variable-length
    // numbers, then the value's bytes (for a shared text, the address of its
    // one copy; for a short text of digits and date or time separators, its
    // characters two a byte). A chat backup makes hundreds of thousands of
    // records of about ten values each, so an entry costs two bytes beside its value.
    char* m_block = nullptr;
};
