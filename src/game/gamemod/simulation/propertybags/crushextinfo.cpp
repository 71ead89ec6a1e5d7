/*
 * Reads whether a vehicle crushes humans and works out its crush level in a second step, because
 * the level comes from a pass type blueprint that the moving data refers to. Also maps crush mode
 * names to numbers.
 */
#include "game/gamemod/simulation/propertybags/crushextinfo.h"

#include <array>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/jumpinfo.h"
#include "game/gamemod/simulation/propertybags/movingextinfo.h"
#include "game/gamemod/simulation/propertybags/passtypebag.h"

const PropertyBagKey CrushExtInfo::kKey{"crush_ext"};

void CrushExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetBoolWithDefault(attributes, "crush_humans", false, crushHumans);
    // Stays 0 until PostLoadValidate has looked up the pass type.
    crushLevel = 0;
}

void CrushExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    const MovingExtInfo* moving = Query<MovingExtInfo>(group);
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    // The sign test must precede the cast, which would turn -1 into index 4294967295. Any missing
    // link leaves a null group.
    const PropertyBagGroup* passType =
        moving != nullptr && manager != nullptr && moving->passType >= 0
            ? manager->GetGroup(PassTypeBag::kGroupType, static_cast<uint32_t>(moving->passType))
            : nullptr;
    crushLevel = CrushLevelFromPassType(passType);
}

int32_t CrushModeFromName(std::string_view name)
{
    static constexpr std::array<std::string_view, 4> kNames{"crush_off", "crush_light",
                                                            "crush_medium", "crush_heavy"};
    // The position in kNames is the returned mode, so the order of the names matters:
    // "Crush_Heavy" matches at index 3.
    for (size_t i = 0; i < kNames.size(); ++i)
    {
        if (base::EqualsNoCase(name, kNames[i]))
        {
            return static_cast<int32_t>(i);
        }
    }
    return 0;
}
