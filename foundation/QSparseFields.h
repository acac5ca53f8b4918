#pragma once

#include <memory>

// Fields that most records leave at their defaults, kept in a block of Fields
// made with the first value that is not a default: a record costs one pointer
// for all of them until then. Each field's default is its type's value-initialised
// one (empty, null, 0, false).
template<typename Fields>
class QSparseFields
{
public:
    template<typename Value>
    void set(Value Fields::*field, Value value)
    {
        if (!m_fields) {
            if (value == Value())
                return;
            m_fields = std::make_unique<Fields>();
        }
        (*m_fields).*field = std::move(value);
    }

    template<typename Value>
    Value get(Value Fields::*field) const
    {
        return m_fields ? (*m_fields).*field : Value();
    }

    // The block, made when missing, for fields set in place.
    Fields& made()
    {
        if (!m_fields)
            m_fields = std::make_unique<Fields>();
        return *m_fields;
    }

    const Fields* find() const { return m_fields.get(); }

private:
    std::unique_ptr<Fields> m_fields;
};
