#pragma once

// A stable sort for the short lists the simulation sorts while it steps (the placements of a
// squad's formation, a step's few records): an insertion sort in place. std::stable_sort takes a
// heap buffer at every call; this takes none. Elements that compare equal keep their order, so
// the result is exactly std::stable_sort's. Its cost grows with the square of the length: for
// lists of a few dozen items.

#include <iterator>
#include <utility>

template <class Iterator, class Less>
void StableSortShort(Iterator first, Iterator last, Less less)
{
    if (first == last)
    {
        return;
    }
    for (Iterator next = std::next(first); next != last; ++next)
    {
        auto item = std::move(*next);
        Iterator hole = next;
        while (hole != first)
        {
            const Iterator before = std::prev(hole);
            if (!less(item, *before))
            {
                break;
            }
            *hole = std::move(*before);
            hole = before;
        }
        *hole = std::move(item);
    }
}
