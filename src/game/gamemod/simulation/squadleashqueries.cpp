#include "game/gamemod/simulation/squadleashqueries.h"

#include <string_view>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/blueprintaccess.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/queryhelpers.h"

namespace
{
constexpr float kBlueprintLeash = -1.0f;

const SquadCombatBehaviourExt* BehaviourOf(const Squad* squad)
{
    const SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    return controller != nullptr ? dynamic_cast<const SquadCombatBehaviourExt*>(
                                       controller->QI(SEXTID_CombatBehaviour))
                                 : nullptr;
}

// The behaviour's own distance, or the blueprint's `field` where it keeps none.
float LeashDistance(const Squad& squad, float own, std::string_view field)
{
    if (own != kBlueprintLeash)
    {
        return own;
    }
    return BlueprintAccess::Instance().GetValue(squad.GetBlueprint(), "squad_combat_behaviour_ext",
                                                field, 0.0f);
}
}  // namespace

float GetSquadMeleeLeashDistance(const Squad* squad)
{
    const SquadCombatBehaviourExt* behaviour = BehaviourOf(squad);
    return behaviour != nullptr
               ? LeashDistance(*squad, behaviour->GetMeleeLeashDistance(), "melee_leash_distance")
               : 0.0f;
}

float GetSquadIdleLeashDistance(const Squad* squad)
{
    // The behaviour keeps no idle leash of its own yet: the blueprint's applies.
    return BehaviourOf(squad) != nullptr
               ? LeashDistance(*squad, kBlueprintLeash, "idle_leash_distance")
               : 0.0f;
}

bool IsTargetBeyondMeleeLeash(const Squad* squad, const Target& target)
{
    if (squad == nullptr)
    {
        return false;
    }
    Target own;
    own.SetSquad(*squad);
    Math::Vector3f offset = target.GetPosition() - own.GetPosition();
    offset.y = 0.0f;
    const float leash = GetSquadMeleeLeashDistance(squad);
    return Math::LengthSq(offset) >= leash * leash;
}

Entity* FindLeaderExtMember(const Squad* squad)
{
    for (Entity* member : GetSquadMembers(squad, false))
    {
        if (BlueprintAccess::Instance().HasBag(member->GetBlueprint(), "leader_ext"))
        {
            return member;
        }
    }
    return nullptr;
}
