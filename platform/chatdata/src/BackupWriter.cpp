/*
 * Wraps an ArchiveWriter that open or openEncrypted creates fresh through start; each add call
 * checks that a writer exists, forwards to it and copies its error text into m_error. Content
 * comes from an in-memory string, from one file path, or from a list of paths copied on several
 * threads. For a list, every file is inspected and reserved in list order first, the contents are
 * then copied in parallel, and the entries are recorded in list order last. A limit set by
 * refuseWritesAfter reaches only writers opened after it.
 */
#include "ravel_backup_archive.h"

#include "ArchiveWriter.h"
#include "WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <sys/stat.h>

namespace ravel {

namespace {
// One MiB, the largest read buffer a PathSource allocates.
constexpr std::size_t kCopyChunk = 1 << 20;
// Threads copying files at once; more gain nothing on one disk.
constexpr unsigned kCopyThreads = 4;
}

BackupWriter::BackupWriter() = default;
BackupWriter::~BackupWriter() = default;

bool BackupWriter::open(const std::string& folder, const BackupDeviceInfo& device)
{
    return start(folder, device, nullptr);
}

bool BackupWriter::openEncrypted(const std::string& folder, const BackupDeviceInfo& device,
                                 const BackupEncryption& encryption)
{
    return start(folder, device, &encryption);
}

bool BackupWriter::start(const std::string& folder, const BackupDeviceInfo& device,
                         const BackupEncryption* encryption)
{
    // A second open destroys the previous ArchiveWriter and starts a new one.
    m_writer = std::make_unique<ArchiveWriter>();
    // refuseWritesAfter only stores its settings; they reach an ArchiveWriter here, so they must
    // be set before open to apply.
    if (m_refusesWrites)
        m_writer->refuseWritesAfter(m_bytesBeforeRefusal, m_refusalError);
    const bool ok = m_writer->open(folder, device, encryption);
    m_error = m_writer->errorText();
    return ok;
}

bool BackupWriter::isDiskFull() const
{
    // With no writer open, the disk is never reported full.
    return m_writer && m_writer->isDiskFull();
}

void BackupWriter::refuseWritesAfter(std::uint64_t bytes, int systemError)
{
    m_refusesWrites = true;
    m_bytesBeforeRefusal = bytes;
    m_refusalError = systemError;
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
    // The whole string goes to the sink in a single call, without chunking.
    const bool ok = m_writer->addFile(domain, relativePath, lastModified,
                                      [&bytes](const ChunkSink& sink) { return sink(bytes.data(), bytes.size()); });
    m_error = m_writer->errorText();
    return ok;
}

namespace {

// A regular file of the computer, read piece by piece with a buffer no larger
// than the file, and opened only when read: many wait their turn at once.
class PathSource
{
public:
    // Only a pointer to the path is kept, so the string must outlive the source; in
    // addFilesFromPaths that string is files[i].sourcePath.
    explicit PathSource(const std::string& path) : m_path(&path) {}

    bool inspect(std::time_t& lastModified)
    {
        struct stat info {};
        // A missing path, a folder or any other non-regular file fails here; stat follows symbolic
        // links, so a link to a regular file passes.
        if (stat(m_path->c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            return false;
        lastModified = info.st_mtime;
        m_size = static_cast<std::uint64_t>(info.st_size);
        return true;
    }

    bool operator()(const ChunkSink& sink) const
    {
        std::ifstream stream(*m_path, std::ios::binary);
        // The buffer is min(1 MiB, size + 1): a 10-byte file gets 11 bytes, so its first read
        // already hits end of file, and an empty file gets 1 byte instead of none.
        std::string chunk(static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, m_size + 1)), '\0');
        while (stream) {
            stream.read(&chunk[0], static_cast<std::streamsize>(chunk.size()));
            const auto got = static_cast<std::size_t>(stream.gcount());
            // A short last read still hands on its gcount bytes before the loop ends.
            if (got > 0 && !sink(chunk.data(), got))
                return false;
        }
        // True only if the loop ended at end of file; a stream that never opened, or that hit a
        // read error, ends without eof and fails.
        return stream.eof();
    }

private:
    const std::string* m_path;
    std::uint64_t m_size = 0;
};

} // namespace

bool BackupWriter::addFileFromPath(const std::string& domain, const std::string& relativePath,
                                   const std::string& sourcePath)
{
    if (!m_writer) {
        m_error = "The backup writer is not open.";
        return false;
    }
    PathSource source(sourcePath);
    std::time_t lastModified = 0;
    // Inspecting first means an unreadable source fails before the archive is touched.
    if (!source.inspect(lastModified)) {
        m_error = "Cannot read " + sourcePath + ".";
        return false;
    }
    const bool ok = m_writer->addFile(domain, relativePath, lastModified, source);
    // Unlike the other calls, success clears m_error instead of copying the writer's text.
    m_error = ok ? std::string() : m_writer->errorText();
    return ok;
}

bool BackupWriter::addFilesFromPaths(const std::vector<PathFile>& files, const std::function<bool()>& keepGoing)
{
    if (!m_writer) {
        m_error = "The backup writer is not open.";
        return false;
    }
    // One slot per input, filled by reserveFile at the same index, so each copied content matches
    // its reservation.
    std::vector<ArchiveWriter::PendingFile> pending(files.size());
    std::vector<PathSource> sources;
    sources.reserve(files.size());
    // Returns at the first file that cannot be inspected or reserved, before any content is
    // copied.
    for (std::size_t i = 0; i < files.size(); ++i) {
        sources.emplace_back(files[i].sourcePath);
        std::time_t lastModified = 0;
        if (!sources.back().inspect(lastModified)) {
            m_error = "Cannot read " + files[i].sourcePath + ".";
            return false;
        }
        if (!m_writer->reserveFile(files[i].domain, files[i].relativePath, lastModified, pending[i])) {
            m_error = m_writer->errorText();
            return false;
        }
    }
    // Each thread takes indices from next with an atomic increment, so each file is copied by one
    // thread only; failed makes every thread stop taking new files.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex errorMutex;
    WorkerThreads::run(files.size(), kCopyThreads, [&] {
        for (std::size_t i = next++; i < files.size() && !failed; i = next++) {
            const PathSource& source = sources[i];
            // keepGoing is asked before each chunk; once it returns false the chunk is withheld
            // and writeContent fails.
            const ChunkSource stoppable = [&](const ChunkSink& sink) {
                return source([&](const char* data, std::size_t length) { return keepGoing() && sink(data, length); });
            };
            std::string error;
            if (!m_writer->writeContent(pending[i], stoppable, error)) {
                std::lock_guard<std::mutex> lock(errorMutex);
                // Only the first failure sets m_error; if keepGoing has turned false by then, it
                // is reported as a stop instead of the writer's text.
                if (!failed)
                    m_error = keepGoing() ? error : "The backup was stopped.";
                failed = true;
            }
        }
    });
    if (failed)
        return false;
    // Recording happens here in list order, so the entries follow files no matter which thread
    // finished first.
    for (const ArchiveWriter::PendingFile& file : pending) {
        if (!m_writer->recordFile(file)) {
            m_error = m_writer->errorText();
            return false;
        }
    }
    m_error.clear();
    return true;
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
    // A writer that was never opened reports 0 files and 0 bytes.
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
