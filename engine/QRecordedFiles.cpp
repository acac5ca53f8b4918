/*
 * Reads the spools' records in turn, one spool after the other, and makes each one a node under a
 * fresh parent. It stops at limit, at the last spool's end, or at the first record that fails.
 */
#include "QRecordedFiles.h"

#include "QAppFileNodeBuilder.h"
#include "QBaseIOSFileNode.h"
#include "QFileUtil.h"
#include "QRowSpool.h"

QRecordedFiles::QRecordedFiles(std::vector<std::shared_ptr<QRowSpool>> records)
    : m_records(std::move(records))
{
}

int QRecordedFiles::count() const
{
    int count = 0;
    for (const std::shared_ptr<QRowSpool>& records : m_records)
        count += records->count();
    return count;
}

QTreeNode* QRecordedFiles::next(std::size_t limit)
{
    auto* rows = new QTreeNode(std::string());
    QByteArray record;
    while (static_cast<std::size_t>(rows->getChildrenCount()) < limit && m_at < m_records.size() && !m_failed) {
        QRowSpool& records = *m_records[m_at];
        if (!records.next(record)) {
            // Fewer than were kept: their file failed.
            m_failed = m_read != records.count();
            m_error = records.error();
            ++m_at;
            // m_read restarts for the next spool, whose own count it is checked against.
            m_read = 0;
            continue;
        }
        ++m_read;
        QBaseIOSFileNode* node = QAppFileNodeBuilder::nodeOfRecord(record);
        if (!node) {
            m_failed = true;
            break;
        }
        rows->addChildren(node);
    }
    // An empty parent is released so that null alone marks the end or a failure.
    if (rows->getChildrenCount() == 0) {
        QFileUtil::releaseAllItem(rows);
        return nullptr;
    }
    return rows;
}
