/*
 * Ties a spawned entity's life to that of the action. The entity is held by id and looked up
 * afresh at each use, so one deleted elsewhere is found missing instead of leaving a dangling
 * pointer. Update counts the ticks, and the destructor removes the entity.
 */
#include "game/gamemod/simulation/actions/spawnentityaction.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/simulation/actions/spawnentityactioninfo.h"

SpawnEntityAction::SpawnEntityAction(const Target& owner, const Target& target,
                                     const SpawnEntityActionInfo& info, uint32_t spawnedID,
                                     int32_t ticks)
    : Action(owner, target), m_info(info), m_spawnedID(spawnedID), m_ticks(ticks)
{
}

SpawnEntityAction::~SpawnEntityAction()
{
    Entity* entity = GetSpawned();
    if (entity == nullptr)
    {
        return;
    }
    // An entity still in the world has to leave it before it is deleted.
    if (entity->HasEntityFlag(Entity::EF_Spawned))
    {
        g_World->DespawnEntity(*entity);
    }
    g_World->DeleteEntity(m_spawnedID);
}

Entity* SpawnEntityAction::GetSpawned() const
{
    return g_World != nullptr && m_spawnedID != 0 ? g_World->GetEntityFromID(m_spawnedID) : nullptr;
}

bool SpawnEntityAction::Update()
{
    if (GetSpawned() == nullptr || m_ticks >= m_info.durationTicks)
    {
        return false;
    }
    // With a duration of 10, ten updates return true and the eleventh returns false.
    ++m_ticks;
    return IsAlive();
}

bool SpawnEntityAction::IsAlive() const
{
    return GetSpawned() != nullptr;
}

void SpawnEntityAction::SaveState(fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteInt32(m_ticks);
    out.WriteUInt32(GetSpawned() != nullptr ? m_spawnedID : 0);
}
