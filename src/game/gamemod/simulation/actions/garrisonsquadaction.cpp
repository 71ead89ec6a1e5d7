/*
 * Spawns a squad on top of the owner entity and tries to move it straight into that entity's hold.
 * Load resolves the blueprint, CheckOwner gates on blueprint and hold, and Execute repeats that
 * gate before handing the entity to GarrisonInto. The work is finished within the call, so no
 * running action is returned.
 */
#include "game/gamemod/simulation/actions/garrisonsquadaction.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"

namespace
{
constexpr int32_t kSquadBlueprints = 1;
}  // namespace

bool GarrisonSquadAction::Load(AttributesInterface& attributes)
{
    squadBlueprint = prop::GetPropertyBagGroup(attributes, "squad_blueprint", kSquadBlueprints);
    return true;
}

bool GarrisonSquadAction::CheckOwner(const ConstOwnerPointer& owner) const
{
    // A squad owner yields no entity of its own, so it garrisons nothing.
    return squadBlueprint != nullptr && GetEntityHoldExt(owner.GetEntity()) != nullptr;
}

void GarrisonSquadAction::CollectDependencies(IPBGDependencyCollector& collector) const
{
    collector.AddGroup(squadBlueprint);
}

// The blueprint must be set before a direct call, because only Execute goes through CheckOwner. A
// squad the hold refuses is not removed here: it stays where it was spawned and is still returned,
// so a non-null result does not prove that it was garrisoned.
Squad* GarrisonSquadAction::GarrisonInto(Entity& entity) const
{
    const Math::Vector3f at = entity.GetPosition();
    Squad* squad = SpawnSquadAt(squadBlueprint, entity.GetOwnerID(), 0, at, at, nullptr,
                                BlueprintAccess::Instance().GetSquadLoadout(squadBlueprint), false);
    HoldExt* hold = GetEntityHoldExt(&entity);
    if (squad != nullptr && hold != nullptr && hold->CanLoadSquad(*squad, false, false))
    {
        hold->LoadSquad(*squad, false, false);
    }
    return squad;
}

std::unique_ptr<Action> GarrisonSquadAction::Execute(const ConstOwnerPointer& owner, const Target&,
                                                     const ActionExecuteContext&) const
{
    if (!CheckOwner(owner) || g_World == nullptr)
    {
        return nullptr;
    }
    // CheckOwner has passed, so the owner has an entity to dereference.
    GarrisonInto(*owner.GetEntity());
    return nullptr;
}
