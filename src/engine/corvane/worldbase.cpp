/*
 * Supplies what a world does when the game overrides nothing: the event hooks return at once and
 * the queries give a fixed or directly computed answer. The class has no data members, so these
 * bodies keep no record of players, entities or steps. An override therefore skips no bookkeeping
 * when it leaves out the call to its base version.
 */
#include "engine/corvane/worldbase.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"

WorldBase::~WorldBase() = default;

void WorldBase::OnAddPlayer(Player& /*player*/) {}

void WorldBase::OnRmvPlayer(Player& /*player*/) {}

void WorldBase::OnAddEntity(Entity& /*entity*/) {}

void WorldBase::OnRemoveEntity(Entity& /*entity*/) {}
void WorldBase::OnEntityOwnerChanging(Entity& /*entity*/, uint32_t /*oldOwnerID*/,
                                      uint32_t /*newOwnerID*/)
{
}

void WorldBase::OnEntityOwnerChanged(Entity& /*entity*/, uint32_t /*oldOwnerID*/,
                                     uint32_t /*newOwnerID*/)
{
}

void WorldBase::OnRestoreEntity(Entity& /*entity*/) {}

bool WorldBase::IsEntityVisible(const Entity& /*entity*/, const Player& /*player*/) const
{
    return true;
}

int32_t WorldBase::QueryRelationship(const Player& a, const Player& b) const
{
    // Compares ids, not addresses: ids 3 and 3 give REL_Ally, 3 and 4 give REL_Enemy. REL_Neither
    // can only come from an override.
    return a.GetID() == b.GetID() ? REL_Ally : REL_Enemy;
}

uint32_t WorldBase::GetCollisionAttributes(const Entity& entity) const
{
    return entity.GetCollisionAttributes();
}

void WorldBase::CheckPathfinding(Entity& /*entity*/) {}

void WorldBase::RemoveFromPathfinding(Entity& /*entity*/) {}

bool WorldBase::IsInPathfinding(const Entity& /*entity*/) const
{
    // Matches the empty CheckPathfinding and RemoveFromPathfinding above; a world that keeps maps
    // should override the three together so that their answers agree.
    return false;
}

void WorldBase::OnPreDestroyWorld() {}

void WorldBase::OnPreDestroyAllEntities() {}

void WorldBase::OnDestroyWorld() {}

bool WorldBase::CommandIsADuplicate(const WorldCommand& /*newCommand*/,
                                    const WorldCommand& /*queued*/)
{
    return false;
}

void WorldBase::OnGameOver() {}

bool WorldBase::OnSimulatePre(bool /*newGame*/)
{
    return true;
}

void WorldBase::OnSimulatePrePostEntities() {}

void WorldBase::OnSimulatePreEnd(bool /*newGame*/) {}

void WorldBase::OnSimulate() {}

void WorldBase::OnSimulatePost(bool /*gameEnded*/) {}
