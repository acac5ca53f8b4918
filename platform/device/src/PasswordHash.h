#pragma once

#include <QJsonObject>
#include <string>

namespace ravel {

// A device's backup password as the lab keeps it: a salted PBKDF2-HMAC-SHA256 digest,
// never the password itself.
class PasswordHash
{
public:
    static PasswordHash make(const std::string& password);
    static PasswordHash fromJson(const QJsonObject& object);

    bool isSet() const { return !m_digest.empty(); }
    bool matches(const std::string& password) const;
    QJsonObject toJson() const;
    bool operator==(const PasswordHash& other) const;

private:
    static std::string derive(const std::string& password, const std::string& salt, int iterations);

    std::string m_salt;
    std::string m_digest;
    int m_iterations = 0;
};

} // namespace ravel
