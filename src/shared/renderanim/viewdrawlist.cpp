#include "shared/renderanim/viewdrawlist.h"

#include <algorithm>

void SortViewDrawList(ViewDrawList& list)
{
    // Stable: items of equal keys go in the order they were added, the same in every run (their
    // addresses are not).
    std::stable_sort(list.items.begin(), list.items.end(),
                     [](const pm::DrawItem* a, const pm::DrawItem* b) {
                         return std::lexicographical_compare(a->sortKey, a->sortKey + 4, b->sortKey,
                                                             b->sortKey + 4);
                     });
}

void SubmitViewDrawList(ViewDrawList& list)
{
    SortViewDrawList(list);
    pm::Device* device = pm::Device::Instance();
    if (device != nullptr)
    {
        for (const pm::DrawItem* item : list.items)
        {
            device->SubmitDrawItem(*item);
        }
    }
    list.items.clear();
}
