#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class QRowSpool;
class QTreeNode;

// The files of a category that an export's own scan kept as records
// (QAppFileNodeBuilder::parserSessionFileRecord), made into their nodes again
// a stretch at a time as their page is written: a category of any length
// costs a stretch of nodes.
class QRecordedFiles
{
public:
    explicit QRecordedFiles(std::vector<std::shared_ptr<QRowSpool>> records);

    // Every record kept, read back or not.
    int count() const;
    // The nodes of the next records, at most limit, under a node the caller
    // owns; null at the end, or once a record could not be read back.
    QTreeNode* next(std::size_t limit);
    // Whether records were left unread because one could not be read back.
    bool failed() const { return m_failed; }
    // Why: the error of their file, 0 for a record that was not one.
    int error() const { return m_error; }

private:
    std::vector<std::shared_ptr<QRowSpool>> m_records;
    std::size_t m_at = 0;
    // Read so far of the records at m_at.
    int m_read = 0;
    bool m_failed = false;
    int m_error = 0;
};
