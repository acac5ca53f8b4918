#pragma once

#include <memory>
#include <string>

// Text fields that most records leave empty, kept in a block of Fields made
// with the first non-empty one: a record costs one pointer for all of them
// until then. Fields is a struct of std::string members.
template<typename Fields>
class QSparseTexts
{
public:
    void set(std::string Fields::*field, std::string value)
    {
        if (!m_fields) {
            if (value.empty())
                return;
            m_fields = std::make_unique<Fields>();
        }
        (*m_fields).*field = std::move(value);
    }

    std::string get(std::string Fields::*field) const { return m_fields ? (*m_fields).*field : std::string(); }

private:
    std::unique_ptr<Fields> m_fields;
};
