/*
 * Answers whether and how far a squad can jump, and charges its energy for the jump. The answers
 * are worked out on the spot from the blueprint's bag and the squad's energy extension, either of
 * which may be absent. CanJump and GetMaxJumpDistance belong before SpendJumpEnergy, which takes
 * the energy without testing that the squad can pay.
 */
#include "game/gamemod/simulation/extensions/squadjumpext.h"

#include <algorithm>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/squadjumpextinfo.h"

SquadJumpExt::SquadJumpExt(SquadController& controller) : SquadExtension(controller, EXTF_None) {}

std::unique_ptr<Extension> SquadJumpExt::Make(SquadController& controller,
                                              const SquadExtensionEntry&)
{
    return std::make_unique<SquadJumpExt>(controller);
}

int32_t SquadJumpExt::GetExtensionID() const
{
    return SEXTID_Jump;
}

const SquadJumpExtInfo* SquadJumpExt::GetBag() const
{
    const PropertyBagGroup* blueprint = GetSquad().GetBlueprint();
    return blueprint != nullptr && blueprint->GetType() == BGT_Squad
               ? QuerySquadJumpExtInfo(*blueprint)
               : nullptr;
}

float SquadJumpExt::GetMaxJumpDistance(float requested) const
{
    const SquadJumpExtInfo* bag = GetBag();
    if (bag == nullptr)
    {
        return 0.0f;
    }
    const SquadEnergyExt* energy = GetSquadEnergyExt(&GetSquad());
    if (energy == nullptr || bag->energyPerDistance == 0.0f)
    {
        return requested;
    }
    // The flat cost comes off before the rest is divided by the price per distance. With energy
    // 100, cost 20 and 2 per distance, 40 is affordable: a request of 30 gives 30, one of 50 gives
    // 40, and 0 stands for no limit and gives 40. With energy 10 the max turns -10 into 0, so the
    // result is 0.
    const float affordable =
        std::max(energy->GetCurrentEnergy() - bag->energyCost, 0.0f) / bag->energyPerDistance;
    return requested != 0.0f ? std::min(affordable, requested) : affordable;
}

void SquadJumpExt::SpendJumpEnergy(float distance) const
{
    const SquadJumpExtInfo* bag = GetBag();
    SquadEnergyExt* energy = FindSquadEnergyExt(&GetSquad());
    if (bag != nullptr && energy != nullptr)
    {
        // Uses the same price as GetMaxJumpDistance: at cost 20 and 2 per distance, a jump of 30
        // takes 80.
        energy->AddEnergy(-(bag->energyPerDistance * distance + bag->energyCost));
    }
}

bool SquadJumpExt::CanJump() const
{
    const SquadJumpExtInfo* bag = GetBag();
    if (bag == nullptr || !BlueprintCostModifiers::Instance().IsSquadModifierEnabled(
                              &GetSquad(), kJumpEnableSquadModifier, true))
    {
        return false;
    }
    const SquadEnergyExt* energy = GetSquadEnergyExt(&GetSquad());
    // Tests the flat cost alone, so a squad with exactly that energy passes although its
    // affordable distance may be 0. Without an energy extension the test is skipped.
    if (energy != nullptr && bag->energyCost > std::max(energy->GetCurrentEnergy(), 0.0f))
    {
        return false;
    }
    return CheckPrerequisiteListForOwner(bag->requirements, GetSquad().GetBlueprint(),
                                         ConstOwnerPointer(&GetSquad()),
                                         Prerequisite::kReasonUsage);
}

SquadJumpExt* SquadJumpExt::OfSquad(const Squad* squad)
{
    SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    return controller != nullptr ? ExtensionCast<SquadJumpExt*>(controller->QI(SEXTID_Jump))
                                 : nullptr;
}
