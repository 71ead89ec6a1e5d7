#include "game/gamemod/simulation/states/staterepairengineer.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/target/target.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/damagedvehiclesfilter.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/repairengineerext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"

StateRepairEngineer::StateRepairEngineer(EntityController& controller)
    : ModEntityState(controller, kStateID, "StateRepairEngineer")
{
    AddInternalState(
        STATE_DEFAULT, 0, IK_Plain, [this](const Event& event) { return OnDefault(event); },
        "STATE_DEFAULT");
}

std::unique_ptr<BaseState> StateRepairEngineer::Create(EntityController& controller)
{
    return std::make_unique<StateRepairEngineer>(controller);
}

int32_t StateRepairEngineer::Begin(const WorldCommand*)
{
    m_movingTo = 0;
    return STATE_DEFAULT;
}

void StateRepairEngineer::Work()
{
    Entity& engineer = GetEntity();
    RepairEngineerExt* ext = RepairEngineerExt::Of(engineer);
    if (ext == nullptr)
    {
        return;
    }
    const DamagedVehiclesFilter filter(engineer.GetOwnerID());
    if (!filter.Test(ext->GetRepairObject()))
    {
        ext->FindRepairTarget();
    }
    Entity* vehicle = ext->GetRepairObject();
    EntityDynamics* dynamics = GetEntityController().GetDynamics();
    if (vehicle == nullptr)
    {
        return;
    }
    const Math::Vector2f a = engineer.GetPosition2D();
    const Math::Vector2f b = vehicle->GetPosition2D();
    const float reach = std::max(vehicle->GetSize().x, vehicle->GetSize().z) + kReach;
    const float dx = a.x - b.x;
    const float dz = a.y - b.y;
    if (dx * dx + dz * dz > reach * reach)
    {
        if (dynamics != nullptr && m_movingTo != vehicle->GetID())
        {
            Target goal;
            goal.SetEntity(*vehicle);
            dynamics->RequestMove(goal);
            m_movingTo = vehicle->GetID();
        }
        return;
    }
    if (dynamics != nullptr && m_movingTo != 0)
    {
        dynamics->ResetMovement();
        m_movingTo = 0;
    }
    const PropertyBagGroup* blueprint = engineer.GetBlueprint();
    const RepairEngineerExtInfo* info =
        blueprint != nullptr ? QueryRepairEngineerExtInfo(*blueprint) : nullptr;
    auto* health = dynamic_cast<HealthExt*>(vehicle->GetController()->QI(EXTID_Health));
    if (info != nullptr && health != nullptr)
    {
        health->SetHealth(health->GetHealth() + info->repairRate);
    }
}

int32_t StateRepairEngineer::OnDefault(const Event& event)
{
    switch (event.type)
    {
        case SEV_Update:
            Work();
            return NO_TRANSITION;
        case SEV_ExitRequested:
            return END_STATE;
        case SEV_Exit:
            if (EntityDynamics* dynamics = GetEntityController().GetDynamics())
            {
                dynamics->ResetMovement();
            }
            m_movingTo = 0;
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

void StateRepairEngineer::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_target = keyedCRCEntry::s_dictionary.GetKey("RepairTarget");
    GetCoreSyncToken(block);
    AddCRCValue(block, s_target, m_movingTo);
}
