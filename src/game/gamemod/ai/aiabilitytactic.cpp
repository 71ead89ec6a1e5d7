/*
 * Lets an AI squad use one ability as a tactic, in normal or toggle-off mode. CanStart and
 * IsValidTarget decide whether an order may go out, and both end in CanUse, which asks the
 * simulation's own use checks. StartWithoutTarget and StartWithTarget then queue a command, and
 * IsDone asks whether its sender has finished. The squad object, the AI player and the ability bag
 * are looked up anew in each query, which gives an empty or negative answer when one it needs is
 * null.
 */
#include <memory>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/ownerpointer.h"
#include "game/gamemod/ai/aiabilitytargets.h"
#include "game/gamemod/ai/aicommand.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aitactic.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/abilities/abilitycasters.h"
#include "game/gamemod/simulation/abilities/abilityusechecks.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/aituninginfo.h"
#include "game/gamemod/simulation/queries/relationshipqueries.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"

AIAbilityTactic::AIAbilityTactic(AISquad& squad, const PropertyBagGroup* ability, int32_t mode,
                                 bool usesTarget)
    : AITactic(squad, usesTarget), m_ability(ability), m_mode(mode)
{
}

void AIAbilityTactic::AppendDebugText(std::string& text) const
{
    text += "AIAbilityTactic: \n";
    if (m_ability != nullptr)
    {
        text += "--PBG: ";
        text += m_ability->GetFilename();
    }
}

const AITacticInfo* AIAbilityTactic::GetTacticInfo() const
{
    const AITuningInfo* tuning = GetAITuningInfo();
    if (tuning == nullptr || m_ability == nullptr)
    {
        return nullptr;
    }
    const AITuningInfo::AbilityTacticInfo& info = tuning->GetAbilityTacticInfo(*m_ability);
    // Switching off has a tuning entry of its own, so GetTargetKinds also reads its filters from
    // the entry that belongs to the mode.
    return m_mode == AM_ToggleOff ? &info.tacticInfoToggleOff : &info.tacticInfo;
}

float AIAbilityTactic::GetReach() const
{
    const Squad* squad = GetSquadObject();
    const AbilityBag* bag = QueryAIAbilityBag(m_ability);
    return squad != nullptr && bag != nullptr ? bag->GetRange(ConstOwnerPointer(squad)) : 0.0f;
}

uint32_t AIAbilityTactic::GetTargetKinds() const
{
    const AITacticInfo* info = GetTacticInfo();
    AIAbilityTargetHints hints;
    if (info != nullptr)
    {
        // A non-empty filter adds its kind to those of the blueprint: a targeted ability that
        // takes only positions, tuned with an entity filter, yields ATF_Position | ATF_Entities, 8
        // + 4 = 12.
        hints.targetsEntities = !info->entityTargetFilter.empty();
        hints.targetsEnemySquads = !info->squadTargetFilter.empty();
    }
    return GetAbilityTargetFlags(m_ability, &hints);
}

ResourceAmount AIAbilityTactic::GetCost() const
{
    const Squad* squad = GetSquadObject();
    const AbilityBag* bag = QueryAIAbilityBag(m_ability);
    // A bag is found only for a non-null ability, so this test also covers the use of m_ability
    // below.
    if (squad == nullptr || bag == nullptr)
    {
        return ResourceAmount();
    }
    return bag->GetCostForOwner(m_ability->GetID(), ConstOwnerPointer(squad));
}

bool AIAbilityTactic::IsAbilityBusy() const
{
    const Squad* squad = GetSquadObject();
    return squad != nullptr && ::IsAbilityBusy(ConstOwnerPointer(squad), m_ability);
}

bool AIAbilityTactic::CanUse(const Target* target) const
{
    const Squad* squad = GetSquadObject();
    const AIPlayer* host = GetAIPlayer();
    const Player* player = host != nullptr ? host->GetPlayer() : nullptr;
    if (squad == nullptr || player == nullptr || m_ability == nullptr ||
        !CanPlayerControlSquad(player, squad))
    {
        return false;
    }
    // The squad ability state's own judgement: the use check (on the target when given) and
    // some caster among the squad and its members.
    if (target != nullptr)
    {
        return CanSquadUseAbilityOnTarget(*squad, *m_ability, *target, false, false);
    }
    UseReasonList reasons;
    CheckUsable(OwnerWithPlayer{ConstOwnerPointer(squad), player}, m_ability, false, false,
                reasons);
    // The check answers by listing reasons against the use, so an empty list means yes.
    return reasons.empty();
}

bool AIAbilityTactic::CanStart()
{
    const bool busy = IsAbilityBusy();
    // Toggling off needs the ability busy, any other mode needs it idle: with busy true,
    // AM_ToggleOff goes on to CanUse and the rest stop here.
    if (m_mode == AM_ToggleOff ? !busy : busy)
    {
        return false;
    }
    return CanUse(nullptr);
}

bool AIAbilityTactic::IsValidTarget(const Target& target)
{
    if (IsAbilityBusy())
    {
        return false;
    }
    // Judged in the form StartWithTarget would send: for an ability aimed at positions, a squad at
    // (10, 0, 5) is checked as that position.
    const Target adapted = AdjustAbilityTarget(m_ability, target);
    return CanUse(&adapted);
}

void AIAbilityTactic::StartWithoutTarget()
{
    if (m_mode == AM_ToggleOff)
    {
        Queue(std::make_unique<AICommand_SquadAbilityToggleOff>(m_ability));
    }
    else
    {
        Queue(std::make_unique<AICommand_SquadAbility>(m_ability));
    }
}

void AIAbilityTactic::StartWithTarget(const Target& target)
{
    AICommand::TargetList targets{};
    // Slot 0 must be filled before the scatter, which may take its position as the centre for the
    // further targets.
    targets[0] = AdjustAbilityTarget(m_ability, target);
    const AbilityBag* bag = QueryAIAbilityBag(m_ability);
    AIPlayer* host = GetAIPlayer();
    const Squad* squad = GetSquadObject();
    // If one of these is missing the order is still queued, with only slot 0 filled.
    if (bag != nullptr && host != nullptr && squad != nullptr)
    {
        ScatterAbilityTargets(*bag, targets, *host, GetSquadPosition(*squad), GetReach());
    }
    Queue(std::make_unique<AICommand_SquadAbilityTargeted>(m_ability, targets));
}

bool AIAbilityTactic::IsDone()
{
    return IsSenderDone(-1);
}
