/*
 * Captures a row's date by its SQLite storage class and compares two captures as ORDER BY date,
 * key would. Text and blob dates are kept aside in a shared vector and referred to by index.
 */
#include "MessageOrder.h"

namespace ravel {

MessageOrder::MessageOrder(const SqlStatement& row, int dateColumn, std::int64_t key, Values& values)
    : m_key(key)
{
    switch (row.type(dateColumn)) {
    case SQLITE_INTEGER:
        m_kind = Kind::Integer;
        m_date.integer = row.integer(dateColumn);
        break;
    case SQLITE_FLOAT:
        m_kind = Kind::Real;
        m_date.real = row.real(dateColumn);
        break;
    case SQLITE_TEXT:
        m_kind = Kind::Text;
        // Only an index is kept, so the same values must be handed to every before() call.
        m_date.value = values.size();
        values.push_back(row.text(dateColumn));
        break;
    case SQLITE_BLOB:
        m_kind = Kind::Blob;
        m_date.value = values.size();
        values.push_back(row.blob(dateColumn));
        break;
    default:
        break;
    }
}

int MessageOrder::rank() const
{
    switch (m_kind) {
    case Kind::Null:
        return 0;
    case Kind::Integer:
    case Kind::Real:
        return 1;
    case Kind::Text:
        return 2;
    case Kind::Blob:
        break;
    }
    return 3;
}

bool MessageOrder::before(const MessageOrder& other, const Values& values) const
{
    const int rank = this->rank();
    // Classes first: any number comes before any text, so 99999 sorts before '2025'.
    if (rank != other.rank())
        return rank < other.rank();
    // Two integers compare exactly; an integer against a real compares as doubles, so 4.5 comes
    // before 5.
    if (m_kind == Kind::Integer && other.m_kind == Kind::Integer) {
        if (m_date.integer != other.m_date.integer)
            return m_date.integer < other.m_date.integer;
    } else if (rank == 1) {
        // Placed dates are far within the integers a double holds exactly.
        if (number() != other.number())
            return number() < other.number();
    } else if (rank > 1) {
        // Byte by byte, as SQLite's binary collation and its blobs compare.
        const int compared = values[m_date.value].compare(values[other.m_date.value]);
        if (compared != 0)
            return compared < 0;
    }
    // Equal dates fall back to the row key, so rows with distinct keys never tie and a sort gives
    // one order.
    return m_key < other.m_key;
}

} // namespace ravel
