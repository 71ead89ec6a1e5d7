#include "game/gamemod/scripting/scriptentity.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/scriptworld.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"

namespace ScriptEntity
{
HealthExt* HealthOf(const Entity& entity)
{
    return entity.GetController() != nullptr
               ? dynamic_cast<HealthExt*>(entity.GetController()->QI(EXTID_Health))
               : nullptr;
}

float MaxHealthOf(const HealthExt& health)
{
    const float cached = health.GetCachedMaxHealth();
    return cached > -3.4028235e38f ? cached : health.GetMaxHealth();
}

bool IsWithinTicks(int32_t tick, int32_t ticks)
{
    return tick != -1 && static_cast<int64_t>(ScriptWorld().GetTick()) - tick <= ticks;
}
}  // namespace ScriptEntity
