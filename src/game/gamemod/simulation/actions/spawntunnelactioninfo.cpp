/*
 * Creates two entrance entities, spawns and completes them, links their holds and may order the
 * owner's squad inside. Load only resolves the blueprint; CheckTarget holds the conditions on
 * owner and target, and Execute repeats it before touching the world. The order in Execute
 * matters: both entities must exist before either is spawned, so a failed creation leaves no
 * single entrance behind.
 */
#include "game/gamemod/simulation/actions/spawntunnelactioninfo.h"

#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/queries/movementqueries.h"

bool SpawnTunnelActionInfo::Load(AttributesInterface& attributes)
{
    std::string name;
    prop::GetStringWithDefault(attributes, "tunnel_entrance_blueprint", "", kMaxNameLength, name);
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    // A missing or unknown name does not refuse the load; entranceBlueprint is then null and
    // CheckTarget turns down every target.
    entranceBlueprint = groups != nullptr && !name.empty() ? groups->GetGroup(name) : nullptr;
    prop::GetBoolWithDefault(attributes, "load_executor", false, loadExecutor);
    return true;
}

bool SpawnTunnelActionInfo::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    const Target::Kind kind = target.GetKind();
    return entranceBlueprint != nullptr &&
           (owner.GetEntity() != nullptr || owner.GetSquad() != nullptr) &&
           kind != Target::TK_None && kind != Target::TK_Direction && kind != Target::TK_Player;
}

std::unique_ptr<Action> SpawnTunnelActionInfo::Execute(const ConstOwnerPointer& owner,
                                                       const Target& target,
                                                       const ActionExecuteContext&) const
{
    const Player* player = owner.GetOwningPlayer();
    // CheckTarget does not ask for a player or a world, so both are tested here before their use
    // below.
    if (!CheckTarget(owner, target) || player == nullptr || g_World == nullptr)
    {
        return nullptr;
    }
    const Math::Vector3f from = OwnerAsTarget(owner).GetPosition();
    const Math::Vector3f to = target.GetPosition();
    // Index 0 is the owner's end and index 1 the target's. Only x and z are passed on, so a target
    // at (12, 5, -3) becomes (12, 0, -3).
    Entity* entrances[2] = {
        CreateEntityOnGround(entranceBlueprint, player->GetID(), {from.x, 0.0f, from.z}),
        CreateEntityOnGround(entranceBlueprint, player->GetID(), {to.x, 0.0f, to.z})};
    if (entrances[0] == nullptr || entrances[1] == nullptr)
    {
        // One entrance may have been made although the other failed; it is not spawned yet and is
        // deleted again.
        for (Entity* made : entrances)
        {
            if (made != nullptr)
            {
                g_World->DeleteEntity(made->GetID());
            }
        }
        return nullptr;
    }
    for (Entity* entrance : entrances)
    {
        g_World->SpawnEntity(*entrance, entrance->GetPosition());
        if (ConstructionExt* construction = GetEntityConstructionExt(*entrance))
        {
            construction->CompleteNow();
        }
    }
    for (int i = 0; i < 2; ++i)
    {
        if (HoldExt* hold = GetEntityHoldExt(entrances[i]))
        {
            // 1 - i picks the other end: entrance 0 links to 1, and 1 to 0.
            hold->SetLinkedHold(entrances[1 - i]->GetID());
        }
    }
    Squad* squad = owner.GetSquad();
    // An owner given as an entity is replaced by the squad it belongs to. If there is none, the
    // order below is skipped and the tunnel still stands.
    if (squad == nullptr && owner.GetEntity() != nullptr)
    {
        squad = GetEntitySquad(*owner.GetEntity());
    }
    if (loadExecutor && squad != nullptr)
    {
        OrderSquadIntoHold(*squad, *entrances[0]);
    }
    return nullptr;
}
