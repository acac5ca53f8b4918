/*
 * Builds a list of test chunks. Each add creates a chunk, sets its title and check, and keeps it
 * in owned. The same pointer is appended to rows, so rows stays valid for as long as this object
 * lives.
 */
#pragma once

#include "IBaseChunk.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// A page's row vector for the flat models: owns its chunks, hands out the vector.
struct ChunkRows
{
    ChunkRows() = default;
    explicit ChunkRows(int count)
    {
        // A count of zero or less adds nothing. Titles run "row 0", "row 1" and so on.
        for (int i = 0; i < count; ++i)
            add("row " + std::to_string(i));
    }
    ChunkRows(std::initializer_list<const char*> titles)
    {
        for (const char* title : titles)
            add(title);
    }

    IBaseChunk* add(const std::string& title, int check = 0)
    {
        owned.push_back(std::make_unique<IBaseChunk>());
        IBaseChunk* chunk = owned.back().get();
        chunk->SetTitle(title);
        chunk->SetCheck(check);
        rows.push_back(chunk);
        return chunk;
    }
    // This does no bounds check. Use rows.at() when the index may be out of range.
    IBaseChunk* operator[](size_t i) const { return rows[i]; }

    std::vector<std::unique_ptr<IBaseChunk>> owned;
    std::vector<IBaseChunk*> rows;
};
