#pragma once

// Manifest.db of a backup: table Files(fileID, domain, relativePath, flags,
// file) listing every entry, and table Properties.

#include "SqlDatabase.h"

#include <functional>
#include <string>
#include <vector>

namespace ravel {

struct ManifestRow
{
    std::string fileId;
    std::string domain;
    std::string relativePath;
    int flags = 0;
    std::string file;  // archived FileMetadata
};

class ManifestDatabase
{
public:
    // Opens a plain Manifest.db on disk, or decrypted bytes in memory, and
    // checks that it has the Files table.
    bool openFile(const std::string& path);
    bool openBytes(const std::string& bytes);
    // Decrypted bytes in an image of sqlite3_malloc64, taken over.
    bool adoptImage(unsigned char* image, std::uint64_t size);

    // A new database in memory for writing; serialize() gives its bytes.
    bool create();
    // A new database in a file of its own (made 0600), for manifests too large
    // to keep in memory as well; closeFile() ends the writing.
    bool createFile(const std::string& path);
    bool closeFile();
    bool insert(const ManifestRow& row);
    bool serialize(std::string& bytes);

    // Visits the rows of one domain (every row when domain is empty) in
    // table order; visit returns false to stop. False on a read error.
    bool forEach(const std::string& domain, const std::function<bool(const ManifestRow&)>& visit) const;
    // The same without the metadata of each row (ManifestRow::file stays
    // empty): the quick way to list where a domain's files lie.
    bool forEachWithoutMetadata(const std::string& domain,
                                const std::function<bool(const ManifestRow&)>& visit) const;
    bool domains(std::vector<std::string>& names) const;
    // Visits the file rows of one domain whose relative path matches an SQL
    // GLOB pattern, in path order, without their metadata; visit returns
    // false to stop.
    bool forEachFileMatching(const std::string& domain, const std::string& pattern,
                             const std::function<bool(const ManifestRow&)>& visit) const;
    bool find(const std::string& fileId, ManifestRow& row) const;
    // How many rows name this domain and relative path; -1 when they cannot be counted.
    int rowsAt(const std::string& domain, const std::string& relativePath) const;
    // Gives back the pages kept of what was read, until read again.
    void releaseCache() const { m_database.releaseCache(); }

    const std::string& errorText() const { return m_error; }
    // Whether writing failed for want of room on the disk.
    bool isDiskFull() const { return m_diskFull; }

private:
    static bool visitRows(SqlStatement& query, const std::function<bool(const ManifestRow&)>& visit);
    // columns is a SELECT of the five row columns from Files.
    bool visitDomain(const std::string& columns, const std::string& domain,
                     const std::function<bool(const ManifestRow&)>& visit) const;
    bool checkSchema();
    bool createAt(const std::string& path);
    bool endWriting();
    bool fail(const std::string& text);
    bool failWriting(const std::string& reason, bool diskFull);
    bool failWriting();

    SqlDatabase m_database;
    std::unique_ptr<SqlStatement> m_insert;
    std::string m_error;
    bool m_diskFull = false;
};

} // namespace ravel
