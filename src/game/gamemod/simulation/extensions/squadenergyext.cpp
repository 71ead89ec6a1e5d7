#include "game/gamemod/simulation/extensions/squadenergyext.h"

#include <algorithm>

#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"

namespace
{
constexpr uint32_t kSquadModifierEnergy = 11;
}

SquadEnergyExt::SquadEnergyExt(SquadController& controller) : SquadExtension(controller, EXTF_None)
{
}

int32_t SquadEnergyExt::GetExtensionID() const
{
    return SEXTID_Energy;
}

float SquadEnergyExt::GetAvailableEnergy() const
{
    return std::max(0.0f, BlueprintCostModifiers::Instance().ModifySquadValue(
                              m_energy, &GetSquad(), kSquadModifierEnergy));
}

const SquadEnergyExt* GetSquadEnergyExt(const Squad* squad)
{
    const SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    return controller != nullptr
               ? dynamic_cast<const SquadEnergyExt*>(controller->QI(SEXTID_Energy))
               : nullptr;
}
