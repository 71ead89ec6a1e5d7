#include "game/gamemod/simulation/queries/squadleaderqueries.h"

#include <cstdint>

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
}  // namespace

Entity* FindLeaderEntity(const Squad& squad)
{
    Entity* first = nullptr;
    Entity* candidate = nullptr;
    const ElementRecord* candidateRecord = nullptr;
    for (uint32_t id : squad.GetMemberIDs())
    {
        Entity* entity = FindEntity(id);
        if (entity == nullptr || !entity->HasEntityFlag(Entity::EF_Spawned))
        {
            continue;
        }
        first = first != nullptr ? first : entity;
        const ElementRecord* record = ElementRecord::Of(*entity);
        if (record == nullptr)
        {
            continue;
        }
        if (record->IsSquadLeader())
        {
            return entity;
        }
        if (candidate == nullptr ||
            (record->IsElementLeader() && !candidateRecord->IsElementLeader()) ||
            record->GetElementID() < candidateRecord->GetElementID())
        {
            candidate = entity;
            candidateRecord = record;
        }
    }
    return candidate != nullptr ? candidate : first;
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
    if (count == 0)
    {
        return sum;
    }
    const auto n = static_cast<float>(count);
    return {sum.x / n, sum.y / n, sum.z / n};
}
