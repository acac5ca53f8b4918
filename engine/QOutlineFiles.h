#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The attachments' files a chat's rows would hold in its tree, kept by its
// outline so that the sizes shown are right before the chat is built: each
// file's local path and size (those of no size left out), and their sum. The
// paths lie one after the other in one block.
class QOutlineFiles
{
public:
    void add(const std::string& path, long long size);
    long long bytes() const { return m_bytes; }
    std::size_t count() const { return m_sizes.size(); }

    // Walks the files in the order added: a place among them, from the first.
    class Place
    {
    public:
        bool atEnd(const QOutlineFiles& files) const { return m_index >= files.m_sizes.size(); }
        const char* path(const QOutlineFiles& files) const { return files.m_paths.c_str() + m_offset; }
        long long size(const QOutlineFiles& files) const { return files.m_sizes[m_index]; }
        void next(const QOutlineFiles& files);

    private:
        std::size_t m_index = 0;
        std::size_t m_offset = 0;
    };

private:
    // Each path followed by a NUL.
    std::string m_paths;
    std::vector<long long> m_sizes;
    long long m_bytes = 0;
};
