#include "game/gamemodui/areaoutline.h"

#include <algorithm>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"

AreaOutline* CreateAreaOutline(const PropertyBagGroup* group, AreaOutlineList& list, int32_t flag,
                               float n1, float n2, float n3)
{
    if (group == nullptr || group->GetType() != BGT_AreaOutlineArrow)
    {
        return nullptr;
    }
    list.push_back(std::make_unique<AreaOutlineArrow>(group, flag, n1, n2, n3));
    return list.back().get();
}

void DestroyAreaOutline(AreaOutlineList& list, const AreaOutline* outline)
{
    const auto found = std::find_if(list.begin(), list.end(),
                                    [outline](const auto& kept)
                                    { return outline != nullptr && kept.get() == outline; });
    if (found != list.end())
    {
        list.erase(found);
    }
}
