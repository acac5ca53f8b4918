#pragma once

// Writes a small binary property list (bplist00) straight into bytes, for
// documents made thousands of times over, such as each manifest row's file
// metadata, where building a libplist tree for every row costs more than the
// file's own copy. Objects are added leaves first; each add returns the
// reference by which containers and finish() name it.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace ravel {

class BinaryPlistWriter
{
public:
    using Ref = std::uint32_t;

    // Room for objects of a document of about this many: none moved while it grows.
    explicit BinaryPlistWriter(std::size_t expectedObjects = 0) { m_objects.reserve(expectedObjects); }

    Ref integer(std::uint64_t value);
    // UTF-8 text; anything beyond ASCII is stored as UTF-16, bytes that are
    // not UTF-8 as U+FFFD.
    Ref string(const std::string& text);
    Ref data(const std::string& bytes);
    Ref uid(std::uint64_t value);
    Ref array(std::initializer_list<Ref> items);
    Ref array(const std::vector<Ref>& items);
    Ref dict(std::initializer_list<std::pair<Ref, Ref>> entries);
    Ref dict(const std::vector<std::pair<Ref, Ref>>& entries);

    // The whole document with top as its root object.
    std::string finish(Ref top) const;

private:
    struct Object
    {
        std::string bytes;       // marker and content; for containers only the marker and count
        std::vector<Ref> refs;   // a container's items (a dictionary's keys, then its values)
    };
    Ref add(Object object);

    std::vector<Object> m_objects;
};

} // namespace ravel
