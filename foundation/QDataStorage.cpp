#include "QDataStorage.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>
#include <unordered_map>

namespace {

// The block starts with the bytes in use and the bytes it has room for.
struct BlockHead
{
    uint32_t used;
    uint32_t capacity;
};

constexpr size_t kHead = sizeof(BlockHead);
// malloc hands out 16-byte steps with 8 bytes of its own: room up to the
// step's end costs nothing.
constexpr size_t kMallocStep = 16;
constexpr size_t kMallocOverhead = 8;
// A first block of one 48-byte step holds a chat's day (its date, its first
// moment and two categories: 32 bytes) without growing; a record with more
// grows to the 16-byte step its values need.
constexpr size_t kFirstBlock = 48 - kMallocOverhead;

// Value kinds, kept in the three low bits of the length: the width each
// setter stores, the address of a shared text, or a text of digits packed.
enum Kind : unsigned { Text = 0, OneByte = 1, FourBytes = 2, EightBytes = 3, Shared = 4, Digits = 5 };
constexpr unsigned kKindBits = 3;
constexpr unsigned kKindMask = (1u << kKindBits) - 1;

template<typename T>
constexpr Kind kindOf()
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 4 || sizeof(T) == 8, "values are 1, 4 or 8 bytes wide");
    return sizeof(T) == 1 ? OneByte : sizeof(T) == 4 ? FourBytes : EightBytes;
}

// Every message keeps its day and time as texts ("2024/03/05", "14:07"): a
// text made of digits and these separators only is kept two characters a byte,
// the first in the low half; one of odd length ends in a filler half.
constexpr char kDigitChars[] = "0123456789/:- .";
constexpr unsigned kFiller = 15;
// Longer texts are kept as they are: the packing needs no more than this on the stack.
constexpr size_t kMostPackedBytes = 16;

int halfOf(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    for (int half = 10; half < static_cast<int>(kFiller); ++half) {
        if (kDigitChars[half] == c)
            return half;
    }
    return -1;
}

// The packed bytes of text into packed, or 0 when it is not such a text.
size_t packDigits(std::string_view text, char* packed)
{
    if (text.empty() || text.size() > 2 * kMostPackedBytes)
        return 0;
    const size_t stored = (text.size() + 1) / 2;
    for (size_t i = 0; i < stored; ++i) {
        const int low = halfOf(text[2 * i]);
        const int high = 2 * i + 1 < text.size() ? halfOf(text[2 * i + 1]) : static_cast<int>(kFiller);
        if (low < 0 || high < 0)
            return 0;
        packed[i] = static_cast<char>(low | high << 4);
    }
    return stored;
}

size_t digitsLength(const char* packed, size_t stored)
{
    return 2 * stored - ((static_cast<unsigned char>(packed[stored - 1]) >> 4) == kFiller ? 1 : 0);
}

// The first length characters of a packed text.
void unpackDigits(const char* packed, size_t length, char* text)
{
    for (size_t i = 0; i < length; ++i)
        text[i] = kDigitChars[(static_cast<unsigned char>(packed[i / 2]) >> (i % 2 * 4)) & 0xf];
}

size_t widthOf(const char* bytes, size_t stored, unsigned kind)
{
    static const size_t kWidths[] = {0, 1, 4, 8};
    if (kind == Digits)
        return digitsLength(bytes, stored);
    return kind == Text || kind == Shared ? stored : kWidths[kind];
}

// One copy of a text that records share, counted by its holders. The copies
// are found by their text in tables split by hash, each under its own lock, so
// that the threads of a scan seldom wait on each other.
struct SharedText
{
    size_t hash;
    uint32_t holders;
    uint32_t length;
    char bytes[1];

    std::string_view text() const { return std::string_view(bytes, length); }
};

constexpr size_t kSharedParts = 64;

struct SharedPart
{
    using Table = std::unordered_map<std::string_view, SharedText*>;
    std::mutex mutex;
    Table texts;
};

SharedPart& sharedPart(size_t hash)
{
    // Never freed: records destroyed during exit may still let go of texts.
    static SharedPart* const parts = new SharedPart[kSharedParts];
    return parts[(hash >> 7) % kSharedParts];
}

SharedText* holdShared(std::string_view text)
{
    const size_t hash = std::hash<std::string_view>()(text);
    SharedPart& part = sharedPart(hash);
    std::lock_guard<std::mutex> lock(part.mutex);
    const auto found = part.texts.find(text);
    if (found != part.texts.end()) {
        ++found->second->holders;
        return found->second;
    }
    auto* shared = static_cast<SharedText*>(std::malloc(offsetof(SharedText, bytes) + text.size()));
    if (!shared)
        throw std::bad_alloc();
    shared->hash = hash;
    shared->holders = 1;
    shared->length = static_cast<uint32_t>(text.size());
    std::memcpy(shared->bytes, text.data(), text.size());
    part.texts.emplace(shared->text(), shared);
    return shared;
}

void holdAgain(SharedText* shared)
{
    std::lock_guard<std::mutex> lock(sharedPart(shared->hash).mutex);
    ++shared->holders;
}

void letGo(SharedText* shared)
{
    SharedPart& part = sharedPart(shared->hash);
    std::lock_guard<std::mutex> lock(part.mutex);
    if (--shared->holders > 0)
        return;
    part.texts.erase(shared->text());
    std::free(shared);
    // A table keeps its buckets for the most texts it ever held, among the
    // pages a scan's records leave free.
    if (part.texts.empty())
        SharedPart::Table().swap(part.texts);
}

SharedText* sharedAt(const char* at)
{
    SharedText* shared = nullptr;
    std::memcpy(&shared, at, sizeof shared);
    return shared;
}

// Variable-length numbers: seven bits a byte, low bits first.
size_t numberLength(size_t n)
{
    size_t length = 1;
    for (; n >= 0x80; n >>= 7)
        ++length;
    return length;
}

size_t writeNumber(char* at, size_t n)
{
    size_t i = 0;
    for (; n >= 0x80; n >>= 7)
        at[i++] = static_cast<char>((n & 0x7f) | 0x80);
    at[i++] = static_cast<char>(n);
    return i;
}

size_t readNumber(const char* at, size_t& n)
{
    // Key numbers and the lengths of small values take one byte.
    if (static_cast<unsigned char>(*at) < 0x80) {
        n = static_cast<unsigned char>(*at);
        return 1;
    }
    n = 0;
    size_t i = 0;
    unsigned shift = 0;
    unsigned char byte = 0;
    do {
        byte = static_cast<unsigned char>(at[i++]);
        n |= static_cast<size_t>(byte & 0x7f) << shift;
        shift += 7;
    } while (byte & 0x80);
    return i;
}

// Keys are the names of record fields, a small fixed set: each is kept once
// per process under a number, and stores hold only the number. The numbers
// are found in an open-addressed table that grows no further than half full,
// read without a lock; only a key's first use takes one.
struct KeyName
{
    std::string name;
    size_t number;
};

constexpr size_t kMaxKeys = 4096;
constexpr size_t kSlots = 2 * kMaxKeys;
std::atomic<const KeyName*> g_slots[kSlots];

// Field names differ in their length or their ends ("..._SIZE_KEY",
// "..._TYPE_KEY"): those are hashed, the rest is left to the comparison.
size_t slotOf(std::string_view key)
{
    uint64_t head = 0;
    uint64_t tail = 0;
    const size_t part = std::min(key.size(), sizeof head);
    std::memcpy(&head, key.data(), part);
    std::memcpy(&tail, key.data() + key.size() - part, part);
    const uint64_t mixed = (head * 0x9e3779b97f4a7c15ULL) ^ (tail * 0xc2b2ae3d27d4eb4fULL) ^ key.size();
    return static_cast<size_t>(mixed ^ (mixed >> 29)) & (kSlots - 1);
}

const KeyName* lookUp(std::string_view key, size_t& slot)
{
    for (slot = slotOf(key);; slot = (slot + 1) & (kSlots - 1)) {
        const KeyName* known = g_slots[slot].load(std::memory_order_acquire);
        if (!known || known->name == key)
            return known;
    }
}

// The key's number, or kMaxKeys for a key no store has.
size_t knownNumber(std::string_view key)
{
    size_t slot = 0;
    const KeyName* known = lookUp(key, slot);
    return known ? known->number : kMaxKeys;
}

size_t numberOf(std::string_view key)
{
    size_t slot = 0;
    if (const KeyName* known = lookUp(key, slot))
        return known->number;
    static std::mutex mutex;
    static size_t count = 0;
    std::lock_guard<std::mutex> lock(mutex);
    if (const KeyName* known = lookUp(key, slot))
        return known->number;
    if (count == kMaxKeys) {
        std::fprintf(stderr, "Record keys must be a fixed set; %.*s is one too many.\n", static_cast<int>(key.size()),
                     key.data());
        std::abort();
    }
    // Never freed: records destroyed during exit may still look keys up.
    const KeyName* added = new KeyName{std::string(key), count++};
    g_slots[slot].store(added, std::memory_order_release);
    return added->number;
}

BlockHead* headOf(char* block) { return reinterpret_cast<BlockHead*>(block); }

} // namespace

QDataStorage::QDataStorage(const QDataStorage& other)
{
    const size_t size = other.used();
    if (size == kHead)
        return;
    reserve(size);
    std::memcpy(m_block + kHead, other.m_block + kHead, size - kHead);
    headOf(m_block)->used = static_cast<uint32_t>(size);
    forEachShared(holdAgain);
}

QDataStorage& QDataStorage::operator=(const QDataStorage& other)
{
    if (this != &other) {
        QDataStorage copy(other);
        std::swap(m_block, copy.m_block);
    }
    return *this;
}

QDataStorage::~QDataStorage()
{
    forEachShared(letGo);
    std::free(m_block);
}

template<typename Visit>
bool QDataStorage::forEachEntry(Visit visit) const
{
    const size_t end = used();
    for (size_t at = kHead; at < end;) {
        size_t number = 0;
        size_t tag = 0;
        size_t value = at + readNumber(m_block + at, number);
        value += readNumber(m_block + value, tag);
        if (visit(at, number, value, tag))
            return true;
        at = value + (tag >> kKindBits);
    }
    return false;
}

template<typename Visit>
void QDataStorage::forEachShared(Visit visit) const
{
    forEachEntry([&](size_t, size_t, size_t value, size_t tag) {
        if ((tag & kKindMask) == Shared)
            visit(sharedAt(m_block + value));
        return false;
    });
}

const char* QDataStorage::valueBytes(const Entry& entry) const
{
    return entry.kind == Shared ? sharedAt(m_block + entry.value)->bytes : m_block + entry.value;
}

size_t QDataStorage::used() const { return m_block ? headOf(m_block)->used : kHead; }

void QDataStorage::reserve(size_t size)
{
    if (m_block && size <= headOf(m_block)->capacity)
        return;
    const bool fresh = !m_block;
    const size_t capacity = std::max(fresh ? kFirstBlock : 0,
                                     ((size + kMallocOverhead + kMallocStep - 1) & ~(kMallocStep - 1)) - kMallocOverhead);
    char* grown = static_cast<char*>(std::realloc(m_block, capacity));
    if (!grown)
        throw std::bad_alloc();
    m_block = grown;
    if (fresh)
        headOf(m_block)->used = kHead;
    headOf(m_block)->capacity = static_cast<uint32_t>(capacity);
}

bool QDataStorage::find(size_t key, Entry& entry) const
{
    if (key == kMaxKeys)
        return false;
    return forEachEntry([&](size_t at, size_t number, size_t value, size_t tag) {
        if (number != key)
            return false;
        const size_t stored = tag >> kKindBits;
        const unsigned kind = tag & kKindMask;
        const size_t width = kind == Shared ? sharedAt(m_block + value)->length : widthOf(m_block + value, stored, kind);
        entry = Entry{at, value, value + stored, width, kind};
        return true;
    });
}

void QDataStorage::put(std::string_view key, const char* bytes, size_t stored, unsigned kind)
{
    const size_t tag = stored << kKindBits | kind;
    const size_t number = numberOf(key);
    Entry old {};
    const bool present = find(number, old);
    // An empty text reads as a missing one: it takes no room.
    if (!present && stored == 0 && kind == Text)
        return;
    if (present && old.kind == Shared)
        letGo(sharedAt(m_block + old.value));
    const size_t size = numberLength(number) + numberLength(tag) + stored;
    if (present && size == old.end - old.start) {
        const size_t at = old.start + numberLength(number);
        std::memcpy(m_block + at + writeNumber(m_block + at, tag), bytes, stored);
        return;
    }
    if (present) {
        // The entry moves to the end with its new length.
        std::memmove(m_block + old.start, m_block + old.end, used() - old.end);
        headOf(m_block)->used -= static_cast<uint32_t>(old.end - old.start);
    }
    reserve(used() + size);
    char* at = m_block + used();
    at += writeNumber(at, number);
    at += writeNumber(at, tag);
    std::memcpy(at, bytes, stored);
    headOf(m_block)->used += static_cast<uint32_t>(size);
}

template<typename T>
void QDataStorage::storeRaw(std::string_view key, T value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    size_t stored = sizeof(T);
    while (stored > 0 && bytes[stored - 1] == 0)
        --stored;
    put(key, bytes, stored, kindOf<T>());
}

template<typename T>
T QDataStorage::readRaw(std::string_view key) const
{
    T value {};
    // A value narrower than T fills only its own bytes; the rest stay zero,
    // as do the high zero bytes a number was stored without. A packed text
    // reads as its characters, as it did before it was packed.
    Entry entry {};
    if (!find(knownNumber(key), entry))
        return value;
    if (entry.kind == Digits) {
        char text[sizeof(T)];
        const size_t length = std::min(sizeof(T), entry.width);
        unpackDigits(m_block + entry.value, length, text);
        std::memcpy(&value, text, length);
        return value;
    }
    std::memcpy(&value, valueBytes(entry), std::min(sizeof(T), entry.kind == Shared ? entry.width : entry.end - entry.value));
    return value;
}

void QDataStorage::putText(std::string_view key, const std::string& value)
{
    char packed[kMostPackedBytes];
    if (const size_t stored = packDigits(value, packed))
        put(key, packed, stored, Digits);
    else
        put(key, value.data(), value.size(), Text);
}

std::string QDataStorage::text(std::string_view key) const
{
    Entry entry {};
    if (!find(knownNumber(key), entry))
        return std::string();
    if (entry.kind == Shared)
        return std::string(sharedAt(m_block + entry.value)->text());
    std::string value(entry.width, '\0');
    if (entry.kind == Digits) {
        unpackDigits(m_block + entry.value, entry.width, &value[0]);
        return value;
    }
    std::copy(m_block + entry.value, m_block + entry.end, value.begin());
    return value;
}

void QDataStorage::setSharedText(const char* key, const std::string& value)
{
    if (value.size() <= sizeof(SharedText*)) {
        putText(key, value);
        return;
    }
    SharedText* shared = holdShared(value);
    put(key, reinterpret_cast<const char*>(&shared), sizeof shared, Shared);
}

void QDataStorage::setStringValue(const std::string& key, const std::string& value) { putText(key, value); }
void QDataStorage::setIntValue(const std::string& key, int value) { storeRaw(key, value); }
void QDataStorage::setInt64Value(const std::string& key, long long value) { storeRaw(key, value); }
void QDataStorage::setBoolValue(const std::string& key, bool value) { storeRaw(key, static_cast<unsigned char>(value)); }
void QDataStorage::setDoubleValue(const std::string& key, double value) { storeRaw(key, value); }
std::string QDataStorage::getStringValue(const std::string& key) const { return text(key); }
int QDataStorage::getIntValue(const std::string& key) const { return readRaw<int>(key); }
long long QDataStorage::getInt64Value(const std::string& key) const { return readRaw<long long>(key); }
bool QDataStorage::getBoolValue(const std::string& key) const { return readRaw<unsigned char>(key) != 0; }
double QDataStorage::getDoubleValue(const std::string& key) const { return readRaw<double>(key); }

void QDataStorage::setStringValue(const char* key, const std::string& value) { putText(key, value); }
void QDataStorage::setIntValue(const char* key, int value) { storeRaw(key, value); }
void QDataStorage::setInt64Value(const char* key, long long value) { storeRaw(key, value); }
void QDataStorage::setBoolValue(const char* key, bool value) { storeRaw(key, static_cast<unsigned char>(value)); }
void QDataStorage::setDoubleValue(const char* key, double value) { storeRaw(key, value); }
std::string QDataStorage::getStringValue(const char* key) const { return text(key); }
int QDataStorage::getIntValue(const char* key) const { return readRaw<int>(key); }
long long QDataStorage::getInt64Value(const char* key) const { return readRaw<long long>(key); }
bool QDataStorage::getBoolValue(const char* key) const { return readRaw<unsigned char>(key) != 0; }
double QDataStorage::getDoubleValue(const char* key) const { return readRaw<double>(key); }
