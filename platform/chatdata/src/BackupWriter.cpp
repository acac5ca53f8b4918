#include "ravel_backup_archive.h"

#include "ArchiveWriter.h"

#include <fstream>
#include <sys/stat.h>

namespace ravel {

namespace {
constexpr std::size_t kCopyChunk = 1 << 20;
}

BackupWriter::BackupWriter() = default;
BackupWriter::~BackupWriter() = default;

bool BackupWriter::open(const std::string& folder, const BackupDeviceInfo& device)
{
    m_writer = std::make_unique<ArchiveWriter>();
    const bool ok = m_writer->open(folder, device, nullptr);
    m_error = m_writer->errorText();
    return ok;
}

bool BackupWriter::openEncrypted(const std::string& folder, const BackupDeviceInfo& device,
                                 const BackupEncryption& encryption)
{
    m_writer = std::make_unique<ArchiveWriter>();
    const bool ok = m_writer->open(folder, device, &encryption);
    m_error = m_writer->errorText();
    return ok;
}

void BackupWriter::addApplication(const BackupApplication& application)
{
    if (m_writer)
        m_writer->addApplication(application);
}

bool BackupWriter::addFile(const std::string& domain, const std::string& relativePath, const std::string& bytes,
                           std::time_t lastModified)
{
    if (!m_writer) {
        m_error = "The backup writer is not open.";
        return false;
    }
    const bool ok = m_writer->addFile(domain, relativePath, lastModified,
                                      [&bytes](const ChunkSink& sink) { return sink(bytes.data(), bytes.size()); });
    m_error = m_writer->errorText();
    return ok;
}

bool BackupWriter::addFileFromPath(const std::string& domain, const std::string& relativePath,
                                   const std::string& sourcePath)
{
    if (!m_writer) {
        m_error = "The backup writer is not open.";
        return false;
    }
    std::ifstream source(sourcePath, std::ios::binary);
    struct stat info {};
    if (!source || stat(sourcePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        m_error = "Cannot read " + sourcePath + ".";
        return false;
    }
    const bool ok = m_writer->addFile(domain, relativePath, info.st_mtime, [&source](const ChunkSink& sink) {
        std::string chunk(kCopyChunk, '\0');
        while (source) {
            source.read(&chunk[0], static_cast<std::streamsize>(chunk.size()));
            const auto got = static_cast<std::size_t>(source.gcount());
            if (got > 0 && !sink(chunk.data(), got))
                return false;
        }
        return source.eof();
    });
    m_error = ok ? std::string() : m_writer->errorText();
    return ok;
}

bool BackupWriter::addFolder(const std::string& domain, const std::string& relativePath)
{
    if (!m_writer) {
        m_error = "The backup writer is not open.";
        return false;
    }
    const bool ok = m_writer->addFolder(domain, relativePath);
    m_error = m_writer->errorText();
    return ok;
}

bool BackupWriter::finish()
{
    if (!m_writer) {
        m_error = "The backup writer is not open.";
        return false;
    }
    const bool ok = m_writer->finish();
    m_error = m_writer->errorText();
    return ok;
}

std::uint64_t BackupWriter::fileCount() const
{
    return m_writer ? m_writer->fileCount() : 0;
}

std::uint64_t BackupWriter::totalSize() const
{
    return m_writer ? m_writer->totalSize() : 0;
}

const std::string& BackupWriter::errorText() const
{
    return m_error;
}

} // namespace ravel
