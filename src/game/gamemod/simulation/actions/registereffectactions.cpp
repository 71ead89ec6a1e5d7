#include "game/gamemod/simulation/actions/registereffectactions.h"

#include "game/gamemod/simulation/actions/actiontemplatetable.h"
#include "game/gamemod/simulation/actions/wargearbuffcreators.h"
#include "game/gamemod/simulation/actions/weaponbuffcreators.h"

namespace GameActions
{
void RegisterEffectActionCreators()
{
    // Every row of the template table; RegisterCreator refuses a path that has its creator
    // already, so a second call changes nothing.
    ActionTemplateTable::RegisterAll();
    RegisterWargearBuffCreators();
    RegisterWeaponBuffCreators();
}
}  // namespace GameActions
