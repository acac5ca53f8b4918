/*
 * Packs each sized file's NUL-ended path into one block; a Place steps past a path and its NUL.
 */
#include "QOutlineFiles.h"

#include <cstring>

void QOutlineFiles::add(const std::string& path, long long size)
{
    if (size <= 0)
        return;
    m_paths.append(path.c_str(), path.size() + 1);
    m_sizes.push_back(size);
    m_bytes += size;
}

void QOutlineFiles::Place::next(const QOutlineFiles& files)
{
    m_offset += std::strlen(path(files)) + 1;
    ++m_index;
}
