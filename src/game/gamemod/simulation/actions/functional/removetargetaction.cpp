/*
 * Takes entities out of the world during Execute, directly or by way of their squad, and returns
 * null in every case because nothing is left to run. RemoveEntity decides for each entity whether
 * it may go, so a squad can lose only some of its members. A target that gives neither an entity
 * nor a squad is reported.
 */
#include "game/gamemod/simulation/actions/functional/removetargetaction.h"

#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/actions/functional/contextmap.h"
#include "game/gamemod/simulation/actions/functional/functionalaction.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace FunctionalActions
{
namespace
{
// Leaves the entity untouched when one of the checks fails. A null controller counts as having no
// health extension, so it does not prevent removal.
void RemoveEntity(Entity& entity)
{
    const EntityController* controller = entity.GetController();
    if (!IsEntityAliveAndSpawned(&entity) || IsEntityUnconscious(&entity) ||
        (controller != nullptr && controller->QI(EXTID_Health) != nullptr))
    {
        return;
    }
    // The id is read before the despawn, as DeleteEntity needs it and the entity reference is not
    // used afterwards.
    const uint32_t id = entity.GetID();
    g_World->DespawnEntity(entity);
    g_World->DeleteEntity(id);
}
}  // namespace

bool RemoveTargetAction::Load(AttributesInterface& attributes)
{
    target = ReadTargetValue("target", attributes, Target());
    return true;
}

std::unique_ptr<Action> RemoveTargetAction::Execute(const ConstOwnerPointer&, const Target& given,
                                                    const ActionExecuteContext& context) const
{
    const Target removed = ResolveTargetOperand(target, given, context);
    if (g_World == nullptr)
    {
        return nullptr;
    }
    if (Entity* entity = removed.GetEntity())
    {
        RemoveEntity(*entity);
        return nullptr;
    }
    if (Squad* squad = removed.GetSquad())
    {
        const uint32_t squadID = squad->GetID();
        // A copy of the ids, so removing members cannot disturb the loop.
        const std::vector<uint32_t> members = squad->GetMemberIDs();
        for (const uint32_t id : members)
        {
            if (Entity* member = g_World->GetEntityFromID(id))
            {
                RemoveEntity(*member);
            }
        }
        // Looked up again by id, because the earlier pointer may no longer be valid once members
        // are gone. With three members of which one has health, two are removed and the squad
        // stays.
        const Squad* left = g_World->GetSquadFromID(squadID);
        if (left != nullptr && left->GetMemberIDs().empty())
        {
            g_World->DeleteSquad(squadID);
        }
        return nullptr;
    }
    ReportActionProblem("RemoveTargetAction invalid target error",
                        "RemoveTargetAction applied to an invalid target, must be entity.");
    return nullptr;
}
}  // namespace FunctionalActions
