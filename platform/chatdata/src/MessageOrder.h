#pragma once

// Where a message row falls in its chat's "ORDER BY date, key", taken from a
// row read in its table's own order, so that a chat's rows are sorted in
// memory rather than found one by one through the chat's index. Values of
// the date compare as SQLite orders them: NULL first, then numbers by value,
// then text, then blobs, byte by byte.

#include "SqlDatabase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ravel {

class MessageOrder
{
public:
    // Text and blob dates (a version of an app that keeps dates as text) are
    // kept in values, which every comparison is given.
    using Values = std::vector<std::string>;

    MessageOrder() = default;
    // The date as stored in the row's column dateColumn, and its row key.
    MessageOrder(const SqlStatement& row, int dateColumn, std::int64_t key, Values& values);

    bool before(const MessageOrder& other, const Values& values) const;

private:
    enum class Kind : std::uint8_t { Null, Integer, Real, Text, Blob };

    // Null first, then the numbers, text, blobs: SQLite's classes of values.
    int rank() const;
    double number() const { return m_kind == Kind::Integer ? static_cast<double>(m_date.integer) : m_date.real; }

    union Date {
        std::int64_t integer;
        double real;
        std::size_t value;  // text or blob, in values
    } m_date{0};
    std::int64_t m_key = 0;
    Kind m_kind = Kind::Null;
};

} // namespace ravel
