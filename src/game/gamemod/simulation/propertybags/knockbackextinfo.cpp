#include "game/gamemod/simulation/propertybags/knockbackextinfo.h"

#include "engine/util/attrib/propreaders.h"

const PropertyBagKey KnockbackExtInfo::kKey{"knockback_ext"};

const char* KnockbackExtInfo::GetChanceKey(int32_t kind)
{
    static const char* const kKeys[kKindCount] = {"ability", "weapon", "domino", "light_weapon",
                                                  "medium_weapon"};
    return kind >= 0 && kind < kKindCount ? kKeys[kind] : nullptr;
}

void KnockbackExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    for (int32_t kind = 0; kind < kKindCount; ++kind)
    {
        prop::GetFloatWithDefault(attributes, GetChanceKey(kind), 0.0f, 1.0f, 1.0f,
                                  chances[static_cast<size_t>(kind)]);
    }
}
