#include "AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <filesystem>
#include <fstream>

namespace ravel {

AtomicFile::~AtomicFile()
{
    discard();
}

bool AtomicFile::fail(const std::string& what)
{
    m_error = "Cannot write " + m_path + ": " + what + ".";
    discard();
    return false;
}

bool AtomicFile::open(const std::string& path)
{
    discard();
    m_path = path;
    m_temporaryPath = path + ".partial";
    m_file = std::fopen(m_temporaryPath.c_str(), "wb");
    if (!m_file)
        return fail(std::strerror(errno));
    return true;
}

bool AtomicFile::write(const char* data, std::size_t length)
{
    if (!m_file)
        return false;
    if (length > 0 && std::fwrite(data, 1, length, m_file) != length)
        return fail(std::strerror(errno));
    return true;
}

bool AtomicFile::commit()
{
    if (!m_file)
        return false;
    const bool flushed = std::fflush(m_file) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (!flushed || !closed)
        return fail(std::strerror(flushed ? errno : flushError));
    if (std::rename(m_temporaryPath.c_str(), m_path.c_str()) != 0)
        return fail(std::strerror(errno));
    m_temporaryPath.clear();
    return true;
}

void AtomicFile::discard()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temporaryPath.empty()) {
        std::remove(m_temporaryPath.c_str());
        m_temporaryPath.clear();
    }
}

bool AtomicFile::writeWhole(const std::string& path, const std::string& bytes, std::string& error)
{
    AtomicFile file;
    if (file.open(path) && file.write(bytes.data(), bytes.size()) && file.commit())
        return true;
    error = file.errorText();
    return false;
}

bool AtomicFile::readWhole(const std::string& path, std::uint64_t limit, std::string& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > limit)
        return false;
    file.seekg(0);
    std::string result(static_cast<std::size_t>(size), '\0');
    if (size > 0 && !file.read(&result[0], size))
        return false;
    bytes.swap(result);
    return true;
}

bool AtomicFile::makeFolders(const std::string& path, std::string& error)
{
    std::error_code code;
    std::filesystem::create_directories(path, code);
    if (code || !std::filesystem::is_directory(path, code)) {
        error = "Cannot create the folder " + path + ": " + (code ? code.message() : "not a folder") + ".";
        return false;
    }
    return true;
}

} // namespace ravel
