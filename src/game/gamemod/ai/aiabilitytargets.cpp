/*
 * Works out which targets an ability takes and fills the target lists of ability orders.
 * GetAbilityTargetFlags turns the blueprint's kind bits into ATF flags, and AdjustAbilityTarget
 * uses them to keep a target or reduce it to a position. ScatterAbilityTargets then picks a centre
 * and radii and leaves the placing of the further slots to ScatterTargetsNearPosition. The
 * remaining functions jitter an existing list, check a player ability and measure how much of the
 * fighting is attack.
 */
#include "game/gamemod/ai/aiabilitytargets.h"

#include <algorithm>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/math/scalar.h"
#include "engine/numbrel/detmath.h"
#include "game/gamemod/ai/aicombattask.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aitask.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/abilities/abilityusechecks.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemodui/commandproxy.h"

namespace
{
// Empty for the kinds that stand for no place, a position target at the target's position
// for the others.
Target AsPositionTarget(const Target& target)
{
    Target out;
    if (!IsPlacelessTargetKind(target.GetKind()))
    {
        out.SetPosition(target.GetPosition());
    }
    return out;
}
}  // namespace

bool IsPlacelessTargetKind(uint8_t kind)
{
    return kind == Target::TK_None || kind == Target::TK_Direction || kind == Target::TK_Player;
}

const AbilityBag* QueryAIAbilityBag(const PropertyBagGroup* ability)
{
    return ability != nullptr && ability->GetType() == BGT_Ability && ability->IsLoadComplete()
               ? Query<AbilityBag>(*ability)
               : nullptr;
}

AbilityTargetFlags GetAbilityTargetFlags(const PropertyBagGroup* ability,
                                         const AIAbilityTargetHints* hints)
{
    const AbilityBag* bag = QueryAIAbilityBag(ability);
    if (bag == nullptr || bag->activation != AbilityBag::AA_Targeted)
    {
        return 0;
    }
    // The bag's kind bits: position 1, entity 2, squad 4, squad entity 8, preferred position 16.
    const int32_t kinds = bag->targetKinds;
    uint8_t flags = 0;
    // The names do not match one to one: the bag's squad bit gives ATF_EnemySquads and its squad
    // entity bit gives ATF_Squads. Position and squad, 1 + 4 in the bag, become 8 + 1 = 9 here.
    flags |= (kinds & AbilityBag::kTargetSquad) != 0 ? ATF_EnemySquads : 0;
    flags |= (kinds & AbilityBag::kTargetSquadEntity) != 0 ? ATF_Squads : 0;
    flags |= (kinds & AbilityBag::kTargetEntity) != 0 ? ATF_Entities : 0;
    flags |= (kinds & AbilityBag::kTargetPosition) != 0 ? ATF_Position : 0;
    flags |= (kinds & 16) != 0 ? ATF_AimAtPosition : 0;
    // Hints only add bits, and because of the early return above they add nothing to an ability
    // that is not targeted.
    if (hints != nullptr)
    {
        flags |= hints->targetsEntities ? ATF_Entities : 0;
        flags |= hints->targetsEnemySquads ? ATF_EnemySquads : 0;
    }
    return flags;
}

Target AdjustAbilityTarget(const PropertyBagGroup* ability, const Target& target)
{
    // Without hints only the blueprint's kinds count, so a kind that was added from the tuning
    // filters does not make a target accepted here.
    const uint8_t flags = GetAbilityTargetFlags(ability, nullptr);
    bool accepted = true;
    switch (target.GetKind())
    {
        case Target::TK_Entity:
            accepted = (flags & (ATF_Squads | ATF_Entities)) != 0;
            break;
        case Target::TK_Squad:
            accepted = (flags & (ATF_EnemySquads | ATF_Squads)) != 0;
            break;
        default:
            break;
    }
    // Flags of 0, as for an ability that is not targeted, turn entity and squad targets into
    // positions, while the other kinds pass unchanged.
    if (accepted && (flags & ATF_AimAtPosition) == 0)
    {
        return target;
    }
    return AsPositionTarget(target);
}

void ScatterTargetsNearPosition(uint32_t count, AICommand::TargetList& targets, float maxRadius,
                                AIPlayer& ai, const Math::Vector3f& centre, float minRadius)
{
    // Bounded by the list's size as well, so a larger count from a blueprint cannot write past its
    // end.
    const size_t last = std::min<size_t>(count, targets.size());
    // Starting at 1 keeps slot 0 intact, whose position ScatterAbilityTargets may have passed as
    // the centre.
    for (size_t i = 1; i < last; ++i)
    {
        // Two separate statements fix the order of the draws; as operands of one expression their
        // order would be left open by C++.
        const float u1 = ai.GetRandom().GetUnitInclusive();
        const float u2 = ai.GetRandom().GetUnitInclusive();
        // With radii 5 and 25, u1 = 0.5 gives 15, and u2 = 0.25 gives a quarter turn, which puts
        // the target 15 from the centre towards negative z. The radius is linear in u1, so targets
        // lie denser near the inner edge than an even spread over the area would.
        const float radius = minRadius + u1 * (maxRadius - minRadius);
        const float angle = u2 * Math::kTwoPi;
        Math::Vector3f position{centre.x + radius * Numbrel::Cos(angle), centre.y,
                                centre.z - radius * Numbrel::Sin(angle)};
        GroundDynamicsUtils::ClampPositionInsideWorld(position);
        // Puts the centre's height back whatever the clamp did to it.
        position.y = centre.y;
        targets[i].SetPosition(position);
    }
}

void JitterTargets(AICommand::TargetList& targets, uint32_t count, AIPlayer& ai,
                   AICommand::TargetList& out)
{
    const size_t last = std::min<size_t>(count, targets.size());
    for (size_t i = 1; i < last; ++i)
    {
        // The input list is changed as well as `out`, so a caller that still needs the original
        // kinds has to keep a copy.
        if (targets[i].GetKind() != Target::TK_Position)
        {
            const Math::Vector3f at = targets[i].GetPosition();
            targets[i].SetPosition(at);
        }
        const float angle = ai.GetRandom().GetUnitInclusive() * Math::kTwoPi;
        const Math::Vector3f at = targets[i].GetPosition();
        out[i].SetPosition({at.x + Numbrel::Cos(angle), at.y, at.z - Numbrel::Sin(angle)});
    }
}

bool CanCastPlayerAbility(const AIPlayer& ai, const PropertyBagGroup* ability)
{
    const ModPlayer* player = ai.GetPlayer();
    const CommandProxy* proxy = ai.GetCommandProxy();
    if (player == nullptr || proxy == nullptr)
    {
        return false;
    }
    UseReasonList reasons;
    return proxy->CanUsePlayerAbility(ConstOwnerPointer(static_cast<const Player*>(player)),
                                      ability, reasons);
}

float GetAttackShare(const AIPlayer& ai)
{
    uint32_t attacking = 0;
    uint32_t total = 0;
    for (const AIPlayer::TaskEntry& entry : ai.GetTasks())
    {
        const AITask* task = entry.task.get();
        // The type test has to precede the static_cast below, which is valid only for a combat
        // task.
        if (task == nullptr || task->GetTaskType() != AITask::TASK_Combat ||
            !task->HasResource(AITask::AI_Squad))
        {
            continue;
        }
        const int32_t type = static_cast<const AICombatTask*>(task)->GetCombatType();
        attacking += type == AICombatTask::COMBAT_Attack ? 1u : 0u;
        total +=
            type == AICombatTask::COMBAT_Attack || type == AICombatTask::COMBAT_Defend ? 1u : 0u;
    }
    // Three attacking tasks and one defending give 3 / 4 = 0.75; the test for 0 avoids dividing by
    // zero.
    return total == 0 ? 0.0f : static_cast<float>(attacking) / static_cast<float>(total);
}

void ScatterAbilityTargets(const AbilityBag& bag, AICommand::TargetList& targets, AIPlayer& ai,
                           const Math::Vector3f& centre, float range)
{
    // A negative number is raised to 0 before the cast, since -1 would become 4294967295 as
    // unsigned.
    const auto count = static_cast<uint32_t>(std::max(bag.numberOfTargets, 0));
    if (count == 0)
    {
        return;
    }
    if (bag.proxyCasterRange > 0.0f)
    {
        if (!IsPlacelessTargetKind(targets[0].GetKind()))
        {
            // In this branch `centre`, `range` and the bag's minimum range play no part: the inner
            // radius is 0 and the first target is the centre.
            ScatterTargetsNearPosition(count, targets, bag.proxyCasterRange, ai,
                                       targets[0].GetPosition(), 0.0f);
        }
        return;
    }
    ScatterTargetsNearPosition(count, targets, range, ai, centre, bag.minRange);
}
