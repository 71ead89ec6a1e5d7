/*
 * Supplies the membership test of the base class: an id counts as long as the world finds an
 * entity for it.
 */
#include "game/gamemod/mod/egroupmanager.h"

#include "engine/corvane/world.h"

bool EGroupManager::IsInWorld(const World& world, uint32_t memberId) const
{
    return world.GetEntityFromID(memberId) != nullptr;
}
