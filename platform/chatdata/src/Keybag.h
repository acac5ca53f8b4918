#pragma once

// The backup keybag of an encrypted backup ("BackupKeyBag" in Manifest.plist):
// a run of 4-byte tag, 4-byte big-endian length and value. Its header gives
// the password derivation (DPSL, DPIC, SALT, ITER); each class key that is
// wrapped with the password key (WRAP bit 2) is unwrapped by unlock().

#include <cstdint>
#include <map>
#include <string>

namespace ravel {

struct BackupEncryption;

class Keybag
{
public:
    static constexpr std::uint32_t kWrapDevice = 1;
    static constexpr std::uint32_t kWrapPasscode = 2;

    Keybag() = default;
    Keybag(const Keybag&) = default;
    Keybag& operator=(const Keybag&) = default;
    ~Keybag();

    // Reads the tag run; false (with errorText) for lengths that run past the
    // end, values of the wrong size or a keybag without its derivation.
    bool parse(const std::string& bytes);

    // Makes a new keybag of random class keys wrapped with the key derived from
    // encryption.password; serialize() then gives its bytes.
    bool create(const BackupEncryption& encryption);
    std::string serialize() const;

    // Password derivation, in two rounds: the slow one (SHA-256, DPIC rounds
    // over DPSL) is run by the caller in slices, then this quick one.
    const std::string& passwordSalt() const { return m_passwordSalt; }
    std::uint32_t passwordRounds() const { return m_passwordRounds; }
    bool passcodeKeyFrom(const std::string& passwordKey, std::string& passcodeKey) const;
    // The quick round's own salt and count (SHA-1), for callers that run it in slices too.
    const std::string& keySalt() const { return m_salt; }
    std::uint32_t keyRounds() const { return m_rounds; }

    // Unwraps the class keys; false when the passcode key is wrong.
    bool unlock(const std::string& passcodeKey);
    bool isUnlocked() const { return m_unlocked; }

    // Unwraps a key given as a 4-byte little-endian protection class followed
    // by the wrapped key (ManifestKey and each file's EncryptionKey).
    bool unwrapClassedKey(const std::string& classedKey, std::string& key) const;
    // The inverse, used when writing.
    bool wrapClassedKey(std::uint32_t protectionClass, const std::string& key, std::string& classedKey) const;

    const std::string& errorText() const { return m_error; }

private:
    struct ClassKey
    {
        std::string uuid;
        std::uint32_t wrap = 0;
        std::uint32_t keyType = 0;
        std::string wrappedKey;
        std::string key;
    };

    bool fail(const std::string& text);
    static void wipeKeys(std::map<std::uint32_t, ClassKey>& classes);
    bool readHeaderTag(const std::string& tag, const std::string& value);
    bool readClassTag(ClassKey& classKey, std::uint32_t& protectionClass, const std::string& tag,
                      const std::string& value);

    std::uint32_t m_version = 0;
    std::uint32_t m_type = 0;
    std::string m_uuid;
    std::string m_hmacKey;
    std::uint32_t m_wrap = 0;
    std::string m_salt;
    std::uint32_t m_rounds = 0;
    std::uint32_t m_passwordWrap = 0;
    std::string m_passwordSalt;
    std::uint32_t m_passwordRounds = 0;
    std::map<std::uint32_t, ClassKey> m_classes;
    bool m_unlocked = false;
    std::string m_error;
};

} // namespace ravel
