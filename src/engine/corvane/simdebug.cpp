/*
 * Remembers one tagged entity by its id and looks it up afresh in the current world on each
 * request.
 */
#include "engine/corvane/simdebug.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"

void SimDebug::TagDebugEntity(const Entity* entity)
{
    s_tagged = entity != nullptr;
    s_debugEntityID = entity != nullptr ? entity->GetID() : 0;
}

const Entity* SimDebug::GetDebugEntity()
{
    if (!s_tagged || g_World == nullptr)
    {
        return nullptr;
    }
    return g_World->GetEntityFromID(s_debugEntityID);
}
