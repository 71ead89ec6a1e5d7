/*
 * Decides whether one entity is worth a repair through a chain of tests that stops at the first
 * failure. Test checks life and ownership first, then unit type and state, and reads the health
 * data and the health extension last. A world, player or family manager that can't be found makes
 * the entity fail.
 */
#include "game/gamemod/simulation/extensions/damagedvehiclesfilter.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/queries/unitclassifiers.h"
#include "game/gamemod/simulation/states/stateids.h"

namespace
{
// Looks the type up by name on each call. Without a family manager the result is -1, and Test
// takes a negative index as no match.
int32_t VehicleType()
{
    const FamilyManager* families = FamilyManager::Instance();
    return families != nullptr
               ? FindFamilyTypeIndex(families->GetFamily(FamilyManager::kTypeUnitClass), "vehicle")
               : -1;
}

// Idle: in the idle state, or in none (an entity at rest need not run a state at all).
bool IsAtRest(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    const BaseState* state =
        controller != nullptr ? controller->GetStateProcessor().GetCurrentState() : nullptr;
    return state == nullptr || state->GetStateID() == ESID_Idle;
}

bool AreAllies(uint32_t a, uint32_t b)
{
    // Both pointers are null when there is no world, so the null checks below also guard the
    // g_World call in the return. An owner id that resolves to no player is allied with nobody.
    const Player* first = g_World != nullptr ? g_World->GetPlayerFromID(a) : nullptr;
    const Player* second = g_World != nullptr ? g_World->GetPlayerFromID(b) : nullptr;
    return first != nullptr && second != nullptr &&
           g_World->QueryRelationship(*first, *second) == 1;
}
}  // namespace

bool DamagedVehiclesFilter::Test(const Entity* entity) const
{
    if (entity == nullptr || !entity->IsAliveAndSpawned() ||
        !AreAllies(m_playerID, entity->GetOwnerID()))
    {
        return false;
    }
    const int32_t vehicle = VehicleType();
    if (vehicle < 0 || !EntityHasUnitTypeIndex(entity, vehicle) || !IsAtRest(*entity))
    {
        return false;
    }
    const PropertyBagGroup* blueprint = entity->GetBlueprint();
    const HealthExtInfo* info = blueprint != nullptr ? QueryHealthExtInfo(*blueprint) : nullptr;
    const EntityController* controller = entity->GetController();
    const auto* health = controller != nullptr
                             ? ExtensionCast<const HealthExt*>(controller->QI(EXTID_Health))
                             : nullptr;
    if (info == nullptr || !info->canRepair || health == nullptr)
    {
        return false;
    }
    // A cached maximum of 0 or less counts as not available, and the maximum is then asked for.
    // The comparison is strict: 80 of 100 hit points passes, 100 of 100 does not.
    const float cached = health->GetCachedMaxHealth();
    return health->GetHealth() < (cached > 0.0f ? cached : health->GetMaxHealth());
}
