/*
 * Passes simulation starts and stops on to the terrain actor queue and returns the id by which a
 * start can later be stopped.
 */
#include "game/gamemod/mod/modterrainactionposter.h"

#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/terrainactorqueue.h"

uint32_t ModTerrainActionPoster::PostStartAction(dca::Key action, const Math::Matrix43f& transform,
                                                 const Player* owner)
{
    ModWorld* world = ModWorld::Instance();
    if (world == nullptr)
    {
        // With no world there is no counter to draw from, so the queue supplies the id.
        return m_queue.PostStartAction(action, transform, 1, true, owner, 0.0f);
    }
    const uint32_t id = world->TakeTerrainActionID();
    m_queue.PostStartActionWithID(id, action, transform, 1, true, owner, 0.0f);
    return id;
}

void ModTerrainActionPoster::PostStopAction(uint32_t id)
{
    m_queue.PostStopAction(id);
}
