#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace QListRoom {

// Makes room for more items before the list is full; false when it has it.
// A long list that doubles costs its thread the first touch of every page of
// the new block, milliseconds a megabyte on a virtual machine: grown ahead, in
// a step of its own, it spares the step that adds to it and the other lists
// that double there too.
template <class T>
bool makeRoomAhead(std::vector<T>& list, std::size_t more)
{
    if (list.capacity() - list.size() >= more)
        return false;
    list.reserve(std::max(list.capacity() * 2, list.size() + more));
    return true;
}

} // namespace QListRoom
