/*
 * Answers leash and leader questions about a squad by asking its combat behaviour extension or
 * walking its members. The distance getters share one lookup that gives null when the squad, its
 * controller or the extension is absent, and the range test builds on the melee getter.
 */
#include "game/gamemod/simulation/squadleashqueries.h"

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
const SquadCombatBehaviourExt* BehaviourOf(const Squad* squad)
{
    const SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    return controller != nullptr ? dynamic_cast<const SquadCombatBehaviourExt*>(
                                       controller->QI(SEXTID_CombatBehaviour))
                                 : nullptr;
}
}  // namespace

// The behaviour answers its override, or the blueprint's distance where it keeps none.
float GetSquadMeleeLeashDistance(const Squad* squad)
{
    const SquadCombatBehaviourExt* behaviour = BehaviourOf(squad);
    return behaviour != nullptr ? behaviour->GetMeleeLeashDistance() : 0.0f;
}

float GetSquadIdleLeashDistance(const Squad* squad)
{
    const SquadCombatBehaviourExt* behaviour = BehaviourOf(squad);
    return behaviour != nullptr ? behaviour->GetIdleLeashDistance() : 0.0f;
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
    // Height is dropped before measuring: with a leash of 10, an offset of (6, 50, 8) gives 36 +
    // 64 = 100, which is >= 100, so the target is beyond. A squad without the behaviour has a
    // leash of 0, so every target is beyond.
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
