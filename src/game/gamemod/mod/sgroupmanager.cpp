/*
 * Squad group members are checked by looking up their id among the world's squads.
 */
#include "game/gamemod/mod/sgroupmanager.h"

#include "engine/corvane/world.h"

bool SGroupManager::IsInWorld(const World& world, uint32_t memberId) const
{
    return world.GetSquadFromID(memberId) != nullptr;
}
