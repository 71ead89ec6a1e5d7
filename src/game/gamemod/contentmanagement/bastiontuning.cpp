#include "game/gamemod/contentmanagement/bastiontuning.h"

void BastionTuning::AddWargearList(const std::vector<WargearBlueprint>& list)
{
    m_wargearLists.push_back(list);
}

const WargearBlueprint* BastionTuning::FindWargearById(uint16_t id) const
{
    if ((id & kNoWargear) != 0)
    {
        return nullptr;
    }
    size_t remaining = id;
    for (const std::vector<WargearBlueprint>& list : m_wargearLists)
    {
        if (remaining < list.size())
        {
            return &list[remaining];
        }
        remaining -= list.size();
    }
    return nullptr;
}
