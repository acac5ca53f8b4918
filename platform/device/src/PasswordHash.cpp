/*
 * Hashes a password with PBKDF2-HMAC-SHA256 over a random 16-byte salt, and keeps the salt, the
 * iteration count and the 32-byte digest, written to JSON as hex. A hash with an empty digest
 * counts as unset. make returns an unset hash when the salt or the derivation fails, and fromJson
 * returns one when any field is out of range, so matches then answers false.
 */
#include "PasswordHash.h"

#include <QByteArray>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace ravel {

namespace {
constexpr int kIterations = 20000;
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;
constexpr int kMaxIterations = 10000000;

std::string fromHex(const QJsonObject& object, const char* key)
{
    return QByteArray::fromHex(object.value(QLatin1String(key)).toString().toLatin1()).toStdString();
}

QString toHex(const std::string& bytes)
{
    return QString::fromLatin1(QByteArray::fromStdString(bytes).toHex());
}
} // namespace

PasswordHash PasswordHash::make(const std::string& password)
{
    PasswordHash hash;
    unsigned char salt[kSaltBytes];
    // Without a salt there is no hash: the default, unset object is returned.
    if (RAND_bytes(salt, kSaltBytes) != 1)
        return hash;
    hash.m_salt.assign(reinterpret_cast<const char*>(salt), kSaltBytes);
    hash.m_iterations = kIterations;
    hash.m_digest = derive(password, hash.m_salt, kIterations);
    return hash;
}

PasswordHash PasswordHash::fromJson(const QJsonObject& object)
{
    PasswordHash hash;
    hash.m_salt = fromHex(object, "salt");
    hash.m_digest = fromHex(object, "sha256");
    hash.m_iterations = object.value(QLatin1String("iterations")).toInt();
    // A missing "iterations" reads as 0 and is rejected, as is any count above kMaxIterations;
    // this bounds the work that matches can be made to do.
    if (hash.m_salt.empty() || hash.m_digest.size() != kDigestBytes || hash.m_iterations < 1
        || hash.m_iterations > kMaxIterations)
        return PasswordHash();
    return hash;
}

bool PasswordHash::matches(const std::string& password) const
{
    if (!isSet())
        return false;
    const std::string candidate = derive(password, m_salt, m_iterations);
    // The size check comes first because derive returns an empty string on failure; CRYPTO_memcmp
    // takes the same time wherever the bytes differ.
    return candidate.size() == m_digest.size()
        && CRYPTO_memcmp(candidate.data(), m_digest.data(), m_digest.size()) == 0;
}

QJsonObject PasswordHash::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("salt"), toHex(m_salt));
    object.insert(QStringLiteral("iterations"), m_iterations);
    object.insert(QStringLiteral("sha256"), toHex(m_digest));
    return object;
}

bool PasswordHash::operator==(const PasswordHash& other) const
{
    // Compares stored hashes, not passwords: two hashes of one password with different salts are
    // unequal.
    return m_salt == other.m_salt && m_digest == other.m_digest && m_iterations == other.m_iterations;
}

std::string PasswordHash::derive(const std::string& password, const std::string& salt, int iterations)
{
    unsigned char digest[kDigestBytes];
    if (PKCS5_PBKDF2_HMAC(password.data(), int(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), int(salt.size()),
                          iterations, EVP_sha256(), kDigestBytes, digest)
        != 1)
        return std::string();
    return std::string(reinterpret_cast<const char*>(digest), kDigestBytes);
}

} // namespace ravel
