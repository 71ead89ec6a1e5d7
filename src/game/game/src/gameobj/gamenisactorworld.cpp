/*
 * Answers a cinematic's lookups by walking from ids to live simulation objects. Both list queries
 * check that the world may be read, gather entity ids from a scenario group or a player, and pass
 * them one at a time to Append, which adds a record for each id that still resolves. Results are
 * appended, so whatever the caller's list already holds stays in it. The visual lookup goes
 * through the executor alone and does not depend on the world being readable.
 */
#include "game/game/src/gameobj/gamenisactorworld.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/mod/egroupmanager.h"
#include "game/gamemod/simulation/queries/elementrecord.h"
#include "game/simvis/animatordispatchexecutor.h"

namespace
{
// The flags of the terrain query the actors snap with.
constexpr uint32_t kActorSnapQuery = 3;
}  // namespace

// Does not test Readable() itself, so callers must do so first. An id that no longer resolves adds
// nothing, which means the output can be shorter than the id list it came from.
void GameNISActorWorld::Append(uint32_t entityId, std::vector<Entity>& out) const
{
    const ::Entity* entity = m_world->GetEntityFromID(entityId);
    if (entity == nullptr)
    {
        return;
    }
    Entity found;
    found.id = entity->GetID();
    // Stays -1 when no player's id matches the owner. Otherwise it is the player's position in the
    // world's list, not the id: an owner found at the second position gives 1.
    found.player = -1;
    for (size_t index = 0; index < m_world->GetPlayerCount(); ++index)
    {
        const Player* player = m_world->GetPlayerAt(index);
        if (player != nullptr && player->GetID() == entity->GetOwnerID())
        {
            found.player = static_cast<int32_t>(index);
            break;
        }
    }
    if (entity->GetBlueprint() != nullptr)
    {
        found.blueprint = entity->GetBlueprint()->GetFilename();
    }
    if (const Squad* squad = m_world->GetSquadFromID(entity->GetSquadID()))
    {
        found.squadId = squad->GetID();
        if (squad->GetBlueprint() != nullptr)
        {
            found.squadBlueprint = squad->GetBlueprint()->GetFilename();
        }
        // The first member whose record marks it as leader wins. Members without an entity or a
        // record are passed over, and with no match squadLeaderId keeps its default.
        for (const uint32_t member : squad->GetMemberIDs())
        {
            const ::Entity* other = m_world->GetEntityFromID(member);
            const ElementRecord* record = other != nullptr ? ElementRecord::Of(*other) : nullptr;
            if (record != nullptr && record->IsSquadLeader())
            {
                found.squadLeaderId = member;
                break;
            }
        }
    }
    out.push_back(std::move(found));
}

void GameNISActorWorld::GetEntityGroup(std::string_view group, std::vector<Entity>& out) const
{
    if (!Readable() || m_groups == nullptr)
    {
        return;
    }
    if (const GMGroupBase* found = m_groups->FindGroup(group))
    {
        for (const uint32_t member : found->GetMemberIDs())
        {
            Append(member, out);
        }
    }
}

void GameNISActorWorld::GetPlayerEntities(int32_t playerIndex, std::vector<Entity>& out) const
{
    // The sign is tested before the cast, since -1 as size_t would become a huge index.
    if (!Readable() || playerIndex < 0 ||
        static_cast<size_t>(playerIndex) >= m_world->GetPlayerCount())
    {
        return;
    }
    if (const Player* player = m_world->GetPlayerAt(static_cast<size_t>(playerIndex)))
    {
        for (const uint32_t id : player->GetEntities())
        {
            Append(id, out);
        }
    }
}

uint32_t GameNISActorWorld::FindPlayerId(int32_t playerIndex) const
{
    if (!Readable() || playerIndex < 0 ||
        static_cast<size_t>(playerIndex) >= m_world->GetPlayerCount())
    {
        return 0;
    }
    const Player* player = m_world->GetPlayerAt(static_cast<size_t>(playerIndex));
    return player != nullptr ? player->GetID() : 0;
}

NIS::VisualHandle GameNISActorWorld::GetEntityVisual(uint32_t entityId) const
{
    if (m_executor == nullptr || entityId == 0 || m_executor->FindVisual(entityId) == nullptr)
    {
        return NIS::kNoVisual;
    }
    return entityId;
}

// On false, height is left untouched, so the caller's previous value survives.
bool GameNISActorWorld::QueryTerrainHeight(float x, float z, float& height) const
{
    if (!Readable())
    {
        return false;
    }
    height = m_world->GetCollisionSystem().QueryTerrainHeight(x, z, kActorSnapQuery);
    return true;
}
