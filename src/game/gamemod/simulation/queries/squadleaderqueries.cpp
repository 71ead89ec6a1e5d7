/*
 * Picks the member that leads a squad and averages where its members stand. Member ids are
 * resolved through the world into a list, all members or the spawned ones, and FindLeaderEntity
 * ranks that list by the element records. The wrappers differ in which list they pass and in
 * whether they fall back to the first member when no record is found.
 */
#include "game/gamemod/simulation/queries/squadleaderqueries.h"

#include <cstdint>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/queries/elementrecord.h"

namespace
{
Entity* FindEntity(uint32_t id)
{
    return g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
}

// The squad's members that the world knows, in member order; only the spawned ones when asked.
std::vector<Entity*> MembersOf(const Squad& squad, bool spawnedOnly)
{
    std::vector<Entity*> members;
    members.reserve(squad.GetMemberIDs().size());
    for (uint32_t id : squad.GetMemberIDs())
    {
        Entity* entity = FindEntity(id);
        // Ids the world no longer resolves are dropped, so the list can be shorter than the id
        // list, but it never holds null.
        if (entity != nullptr && (!spawnedOnly || entity->HasEntityFlag(Entity::EF_Spawned)))
        {
            members.push_back(entity);
        }
    }
    return members;
}
}  // namespace

Entity* FindLeaderEntity(std::span<Entity* const> group)
{
    Entity* candidate = nullptr;
    const ElementRecord* candidateRecord = nullptr;
    for (Entity* entity : group)
    {
        const ElementRecord* record = entity != nullptr ? ElementRecord::Of(*entity) : nullptr;
        if (record == nullptr)
        {
            continue;
        }
        // A squad leader ends the search at once, wherever it stands in the group and whatever
        // candidate was already held.
        if (record->IsSquadLeader())
        {
            return entity;
        }
        // The null test must come first, since candidateRecord is only set together with
        // candidate. With non-leader A of element 2, leader B of element 2 and non-leader C of
        // element 1, in that order, B replaces A and then C replaces B.
        if (candidate == nullptr ||
            (record->IsElementLeader() && !candidateRecord->IsElementLeader()) ||
            record->GetElementID() < candidateRecord->GetElementID())
        {
            candidate = entity;
            candidateRecord = record;
        }
    }
    return candidate;
}

Entity* FindLeaderEntityInGroup(const Squad& squad)
{
    // The temporary list outlives the call that views it through the span, and the result points
    // to an entity, not into the list.
    return FindLeaderEntity(MembersOf(squad, false));
}

Entity* GetSquadLeaderOrFirstEntity(const Squad& squad)
{
    const std::vector<Entity*> members = MembersOf(squad, false);
    Entity* leader = FindLeaderEntity(members);
    // For an empty list leader is already null and is returned as it is, so front() is only
    // reached with at least one member.
    return leader != nullptr || members.empty() ? leader : members.front();
}

Entity* FindSpawnedLeaderOrFirst(const Squad& squad)
{
    // A squad leader that is not spawned is left out of this list, so another member can be chosen
    // in its place.
    const std::vector<Entity*> spawned = MembersOf(squad, true);
    Entity* leader = FindLeaderEntity(spawned);
    return leader != nullptr || spawned.empty() ? leader : spawned.front();
}

Math::Vector3f GetSquadPosition(const Squad& squad)
{
    Math::Vector3f sum{0.0f, 0.0f, 0.0f};
    uint32_t count = 0;
    for (uint32_t id : squad.GetMemberIDs())
    {
        const Entity* entity = FindEntity(id);
        if (entity != nullptr && entity->HasEntityFlag(Entity::EF_Spawned))
        {
            sum.x += entity->GetPosition().x;
            sum.y += entity->GetPosition().y;
            sum.z += entity->GetPosition().z;
            ++count;
        }
    }
    // Avoids dividing by zero; a caller cannot tell this result from a squad truly centred on the
    // origin.
    if (count == 0)
    {
        return sum;
    }
    const auto n = static_cast<float>(count);
    return {sum.x / n, sum.y / n, sum.z / n};
}
