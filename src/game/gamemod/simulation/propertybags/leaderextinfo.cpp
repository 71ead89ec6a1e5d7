/*
 * Reads two independent switches whose defaults equal the member initialisers, so a bag loaded
 * without either key matches a freshly made one.
 */
#include "game/gamemod/simulation/propertybags/leaderextinfo.h"

#include "engine/util/attrib/propreaders.h"

const PropertyBagKey LeaderExtInfo::kKey{"leader_ext"};

void LeaderExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetBoolWithDefault(attributes, "share_damage", true, shareDamage);
    prop::GetBoolWithDefault(attributes, "can_reinforce", false, canReinforce);
}
