/*
 * Parses, builds and writes the backup keybag and applies its class keys. parse() walks the tag
 * run: tags before the second UUID fill the header, and each later UUID opens a class whose CLAS,
 * WRAP, KTYP and WPKY fill a ClassKey. The caller derives the password key, runs it through
 * passcodeKeyFrom(), and hands the result to unlock(). Only after unlock() or create() do
 * unwrapClassedKey() and wrapClassedKey() work. create() makes a fresh, already unlocked keybag,
 * and serialize() writes it in the layout that parse() reads. Unwrapped keys are wiped by the
 * destructor and after a failed unlock.
 */
#include "Keybag.h"

#include "BackupCrypto.h"
#include "ravel_backup_archive.h"

namespace ravel {

namespace {

constexpr std::size_t kKeyLength = 32;
// AES key wrap adds one 8-byte block to a 32-byte key.
constexpr std::size_t kWrappedKeyLength = 40;
constexpr std::uint32_t kBackupKeybagType = 1;
constexpr std::uint32_t kKeybagVersion = 4;
// Devices use 10,000,000 password rounds and 10,000 key rounds; a keybag asking
// for far more would keep a password check busy for many minutes.
constexpr std::uint32_t kMaxPasswordRounds = 50000000;
constexpr std::uint32_t kMaxKeyRounds = 1000000;
// Protection classes a device keeps keys for; 1 to 4 for files, 6 to 11 for keychain items.
constexpr std::uint32_t kProtectionClasses[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// Reads four bytes at at; parse() has already checked that eight bytes remain.
std::uint32_t readBigEndian(const std::string& bytes, std::size_t at)
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24)
        | (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16)
        | (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8)
        | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

void appendBigEndian(std::string& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<char>((value >> shift) & 0xff));
}

// tag must have four characters. Example: a 20-byte SALT writes "SALT", 00 00 00 14, then the 20
// bytes.
void appendTag(std::string& bytes, const char* tag, const std::string& value)
{
    bytes.append(tag, 4);
    appendBigEndian(bytes, static_cast<std::uint32_t>(value.size()));
    bytes.append(value);
}

void appendTag(std::string& bytes, const char* tag, std::uint32_t value)
{
    std::string encoded;
    appendBigEndian(encoded, value);
    appendTag(bytes, tag, encoded);
}

// Only exactly four bytes are accepted, so a numeric value of any other length fails instead of
// being misread.
bool readNumber(const std::string& value, std::uint32_t& number)
{
    if (value.size() != 4)
        return false;
    number = readBigEndian(value, 0);
    return true;
}

} // namespace

Keybag::~Keybag()
{
    wipeKeys(m_classes);
}

void Keybag::wipeKeys(std::map<std::uint32_t, ClassKey>& classes)
{
    for (auto& entry : classes)
        BackupCrypto::wipe(entry.second.key);
}

bool Keybag::fail(const std::string& text)
{
    m_error = text;
    return false;
}

// Unknown tags are ignored, and a repeated tag overwrites the earlier value. Only the numeric tags
// can fail.
bool Keybag::readHeaderTag(const std::string& tag, const std::string& value)
{
    bool ok = true;
    if (tag == "VERS")
        ok = readNumber(value, m_version);
    else if (tag == "TYPE")
        ok = readNumber(value, m_type);
    else if (tag == "HMCK")
        m_hmacKey = value;
    else if (tag == "WRAP")
        ok = readNumber(value, m_wrap);
    else if (tag == "SALT")
        m_salt = value;
    else if (tag == "ITER")
        ok = readNumber(value, m_rounds);
    else if (tag == "DPWT")
        ok = readNumber(value, m_passwordWrap);
    else if (tag == "DPSL")
        m_passwordSalt = value;
    else if (tag == "DPIC")
        ok = readNumber(value, m_passwordRounds);
    return ok || fail("The backup keybag has a value of the wrong length (" + tag + ").");
}

// CLAS goes to protectionClass rather than into the ClassKey, because it becomes the class's map
// key.
bool Keybag::readClassTag(ClassKey& classKey, std::uint32_t& protectionClass, const std::string& tag,
                          const std::string& value)
{
    bool ok = true;
    if (tag == "CLAS")
        ok = readNumber(value, protectionClass);
    else if (tag == "WRAP")
        ok = readNumber(value, classKey.wrap);
    else if (tag == "KTYP")
        ok = readNumber(value, classKey.keyType);
    else if (tag == "WPKY")
        classKey.wrappedKey = value;
    return ok || fail("The backup keybag has a value of the wrong length (" + tag + ").");
}

bool Keybag::parse(const std::string& bytes)
{
    *this = Keybag();
    ClassKey current;
    std::uint32_t currentClass = 0;
    bool inClass = false;
    // Stores the open class only if it named a nonzero CLAS. A class without one is dropped, and a
    // repeated CLAS replaces the earlier entry.
    auto closeClass = [&]() {
        if (inClass && currentClass != 0)
            m_classes[currentClass] = current;
        current = ClassKey();
        currentClass = 0;
    };

    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8)
            return fail("The backup keybag ends in the middle of an entry.");
        const std::string tag = bytes.substr(at, 4);
        const std::uint32_t length = readBigEndian(bytes, at + 4);
        at += 8;
        // Compared against the bytes left rather than summed with at, so a length near 2^32 cannot
        // overflow.
        if (length > bytes.size() - at)
            return fail("The backup keybag has an entry longer than the keybag.");
        const std::string value = bytes.substr(at, length);
        at += length;

        // Example: UUID a, VERS, UUID b, CLAS 1, UUID c, CLAS 2 gives header UUID a and classes 1
        // (uuid b) and 2 (uuid c). Once a class is open, every later tag belongs to a class.
        if (tag == "UUID") {
            if (m_uuid.empty() && !inClass) {
                m_uuid = value;
                continue;
            }
            closeClass();
            inClass = true;
            current.uuid = value;
            continue;
        }
        const bool ok = inClass ? readClassTag(current, currentClass, tag, value) : readHeaderTag(tag, value);
        if (!ok)
            return false;
    }
    // The last class has no UUID after it, so it is stored here.
    closeClass();

    if (m_salt.empty() || m_rounds == 0)
        return fail("The backup keybag has no key derivation.");
    if (m_rounds > kMaxKeyRounds || m_passwordRounds > kMaxPasswordRounds)
        return fail("The backup keybag asks for an unreasonable key derivation.");
    if (m_passwordRounds > 0 && m_passwordSalt.empty())
        return fail("The backup keybag has no password salt.");
    for (const auto& entry : m_classes) {
        // Only passcode-wrapped keys are ever unwrapped, so only their length is checked.
        if ((entry.second.wrap & kWrapPasscode) && entry.second.wrappedKey.size() != kWrappedKeyLength)
            return fail("The backup keybag has a class key of the wrong length.");
    }
    if (m_classes.empty())
        return fail("The backup keybag holds no class keys.");
    return true;
}

bool Keybag::passcodeKeyFrom(const std::string& passwordKey, std::string& passcodeKey) const
{
    return BackupCrypto::pbkdf2Sha1(passwordKey, m_salt, m_rounds, passcodeKey);
}

bool Keybag::unlock(const std::string& passcodeKey)
{
    // Unwraps into a copy, so a wrong key leaves m_classes as it was. After the swap, the old copy
    // is wiped.
    std::map<std::uint32_t, ClassKey> unlocked = m_classes;
    for (auto& entry : unlocked) {
        ClassKey& classKey = entry.second;
        if (!(classKey.wrap & kWrapPasscode))
            continue;
        if (!BackupCrypto::aesUnwrap(passcodeKey, classKey.wrappedKey, classKey.key)) {
            wipeKeys(unlocked);
            return fail("The backup password is not correct.");
        }
    }
    m_classes.swap(unlocked);
    wipeKeys(unlocked);
    m_unlocked = true;
    return true;
}

// The protection class is little-endian, unlike the keybag's big-endian lengths. Example: 03 00 00
// 00 followed by 40 wrapped bytes selects class 3. A class whose key is not 32 bytes, for example
// one never unwrapped, is refused.
bool Keybag::unwrapClassedKey(const std::string& classedKey, std::string& key) const
{
    if (!m_unlocked || classedKey.size() != 4 + kWrappedKeyLength)
        return false;
    const std::uint32_t protectionClass = static_cast<unsigned char>(classedKey[0])
        | (static_cast<std::uint32_t>(static_cast<unsigned char>(classedKey[1])) << 8)
        | (static_cast<std::uint32_t>(static_cast<unsigned char>(classedKey[2])) << 16)
        | (static_cast<std::uint32_t>(static_cast<unsigned char>(classedKey[3])) << 24);
    const auto found = m_classes.find(protectionClass);
    if (found == m_classes.end() || found->second.key.size() != kKeyLength)
        return false;
    return BackupCrypto::aesUnwrap(found->second.key, classedKey.substr(4), key) && key.size() == kKeyLength;
}

// Writes the same layout that unwrapClassedKey reads: the class in little-endian order, then the
// wrapped key.
bool Keybag::wrapClassedKey(std::uint32_t protectionClass, const std::string& key, std::string& classedKey) const
{
    const auto found = m_classes.find(protectionClass);
    if (!m_unlocked || found == m_classes.end())
        return false;
    std::string wrapped;
    if (!BackupCrypto::aesWrap(found->second.key, key, wrapped))
        return false;
    classedKey.clear();
    for (int shift = 0; shift < 32; shift += 8)
        classedKey.push_back(static_cast<char>((protectionClass >> shift) & 0xff));
    classedKey.append(wrapped);
    return true;
}

// The password key comes from SHA-256 over the password salt, then passcodeKeyFrom runs SHA-1 over
// the key salt. Each class gets a random 32-byte key, wrapped with the passcode key.
bool Keybag::create(const BackupEncryption& encryption)
{
    *this = Keybag();
    if (encryption.password.empty() || encryption.passwordRounds == 0 || encryption.keyRounds == 0)
        return fail("An encrypted backup needs a password.");
    m_version = kKeybagVersion;
    m_type = kBackupKeybagType;
    m_wrap = 0;
    m_passwordWrap = 1;
    m_rounds = encryption.keyRounds;
    m_passwordRounds = encryption.passwordRounds;
    std::string passwordKey;
    std::string passcodeKey;
    if (!BackupCrypto::randomBytes(16, m_uuid) || !BackupCrypto::randomBytes(20, m_salt)
        || !BackupCrypto::randomBytes(20, m_passwordSalt) || !BackupCrypto::randomBytes(40, m_hmacKey)
        || !BackupCrypto::pbkdf2Sha256(encryption.password, m_passwordSalt, m_passwordRounds, passwordKey)
        || !passcodeKeyFrom(passwordKey, passcodeKey)) {
        BackupCrypto::wipe(passwordKey);
        BackupCrypto::wipe(passcodeKey);
        return fail("The backup keys could not be made.");
    }
    BackupCrypto::wipe(passwordKey);
    for (std::uint32_t protectionClass : kProtectionClasses) {
        ClassKey classKey;
        classKey.wrap = kWrapPasscode;
        if (!BackupCrypto::randomBytes(16, classKey.uuid) || !BackupCrypto::randomBytes(kKeyLength, classKey.key)
            || !BackupCrypto::aesWrap(passcodeKey, classKey.key, classKey.wrappedKey)) {
            BackupCrypto::wipe(passcodeKey);
            return fail("The backup keys could not be made.");
        }
        // The map copy keeps the plain key, which is why the keybag counts as unlocked; only the
        // local copy is wiped.
        m_classes[protectionClass] = classKey;
        BackupCrypto::wipe(classKey.key);
    }
    BackupCrypto::wipe(passcodeKey);
    m_unlocked = true;
    return true;
}

// The header order differs from what parse() expects by position, but it reads header tags in any
// order. The keybag UUID must come before every class, and each class must begin with its UUID.
// Plain keys are never written, only wrappedKey.
std::string Keybag::serialize() const
{
    std::string bytes;
    appendTag(bytes, "VERS", m_version);
    appendTag(bytes, "TYPE", m_type);
    appendTag(bytes, "UUID", m_uuid);
    appendTag(bytes, "HMCK", m_hmacKey);
    appendTag(bytes, "WRAP", m_wrap);
    appendTag(bytes, "SALT", m_salt);
    appendTag(bytes, "ITER", m_rounds);
    appendTag(bytes, "DPWT", m_passwordWrap);
    appendTag(bytes, "DPIC", m_passwordRounds);
    appendTag(bytes, "DPSL", m_passwordSalt);
    for (const auto& entry : m_classes) {
        appendTag(bytes, "UUID", entry.second.uuid);
        appendTag(bytes, "CLAS", entry.first);
        appendTag(bytes, "WRAP", entry.second.wrap);
        appendTag(bytes, "KTYP", entry.second.keyType);
        appendTag(bytes, "WPKY", entry.second.wrappedKey);
    }
    return bytes;
}

} // namespace ravel
