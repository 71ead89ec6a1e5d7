/*
 * Adds energy to the target's squad, or moves energy between that squad and the caster's. Both
 * sides are resolved through SquadOf and EnergyOf, so an entity stands for the squad it belongs
 * to. In the moving form the target is changed first, and the caster is then changed by the
 * opposite of what the target's energy really did. Both squads are looked up before either is
 * touched, so a failed lookup leaves both unchanged.
 */
#include "game/gamemod/simulation/actions/modifyenergyaction.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"

namespace
{
constexpr uint32_t kSquadModifierEnergy = 11;

Squad* SquadOf(const Target& target)
{
    // A squad in the target wins; the entity's squad ID is tried only without one.
    if (Squad* squad = target.GetSquad())
    {
        return squad;
    }
    const Entity* entity = target.GetEntity();
    return entity != nullptr && g_World != nullptr ? g_World->GetSquadFromID(entity->GetSquadID())
                                                   : nullptr;
}

SquadEnergyExt* EnergyOf(const Squad* squad)
{
    SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    return controller != nullptr ? ExtensionCast<SquadEnergyExt*>(controller->QI(SEXTID_Energy))
                                 : nullptr;
}

// The energy through the squad's energy modifier, never below 0.
float ModifiedEnergy(const SquadEnergyExt& energy, const Squad& squad)
{
    return std::max(0.0f, BlueprintCostModifiers::Instance().ModifySquadValue(
                              energy.GetEnergy(), &squad, kSquadModifierEnergy));
}
}  // namespace

bool ModifyEnergyAction::Load(AttributesInterface& attributes)
{
    prop::GetFloatWithDefault(attributes, "energy_adjust", 0.0f, energyAdjust);
    prop::GetBoolWithDefault(attributes, "give_difference_to_caster", false,
                             giveDifferenceToCaster);
    return true;
}

bool ModifyEnergyAction::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    return target.GetSquad() != nullptr || target.GetEntity() != nullptr;
}

std::unique_ptr<Action> ModifyEnergyAction::Execute(const ConstOwnerPointer& owner,
                                                    const Target& target,
                                                    const ActionExecuteContext&) const
{
    Squad* squad = SquadOf(target);
    SquadEnergyExt* energy = EnergyOf(squad);
    if (energy == nullptr)
    {
        return nullptr;
    }
    if (!giveDifferenceToCaster)
    {
        energy->AddEnergy(energyAdjust);
        return nullptr;
    }
    // Must be read before the target's energy changes, as the caster's share is the difference
    // from this value.
    const float before = ModifiedEnergy(*energy, *squad);
    // The owner is rewritten as a target so that SquadOf can find the caster's squad as well.
    Target casterTarget;
    if (const Squad* ownerSquad =
            owner.GetKind() == OwnerPointer::OP_Squad ? owner.GetSquad() : nullptr)
    {
        casterTarget.SetSquad(*ownerSquad);
    }
    else if (const Entity* ownerEntity =
                 owner.GetKind() == OwnerPointer::OP_Entity ? owner.GetEntity() : nullptr)
    {
        casterTarget.SetEntity(*ownerEntity);
    }
    Squad* caster = SquadOf(casterTarget);
    if (caster == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, "ModifyEnergyAction",
                              "Trying to give energy to a caster that isn't a squad (not even an "
                              "entity who has a squad)");
        return nullptr;
    }
    SquadEnergyExt* casterEnergy = EnergyOf(caster);
    if (casterEnergy == nullptr)
    {
        return nullptr;
    }
    float given = energyAdjust;
    // A negative adjustment does not reach the clamp, since subtracting it raises a value that is
    // at least 0.
    if (ModifiedEnergy(*casterEnergy, *caster) - given < 0.0f)
    {
        given = std::max(0.0f, casterEnergy->GetEnergy());
    }
    // The target's maximum may take less than was given: the caster pays only what arrived.
    energy->AddEnergy(given);
    // With no modifiers, an adjustment of 10 and a target at 20 of at most 22, the target gains 2
    // and the caster gets 20 - 22 = -2. With -10 and a target at 6, the target's reading falls to
    // 0 and the caster gains 6 - 0 = 6.
    casterEnergy->AddEnergy(before - ModifiedEnergy(*energy, *squad));
    return nullptr;
}
