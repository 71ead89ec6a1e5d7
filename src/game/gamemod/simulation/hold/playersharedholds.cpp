/*
 * Keeps two ordered lists of squad ids for a player and saves and restores them as a pair. Adding
 * to one list does not take the id out of the other, so a caller moving a squad from walking in to
 * waiting must do both steps. The world decides which ids are gone, both when the lists are pruned
 * and when they are saved.
 */
#include "game/gamemod/simulation/hold/playersharedholds.h"

#include <algorithm>
#include <iterator>

#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/simulation/propertybags/savedtarget.h"

namespace
{
bool IsGone(uint32_t id)
{
    // Without a world each id counts as gone, so a save then writes two empty lists and a prune
    // empties both.
    return g_World == nullptr || g_World->GetSquadFromID(id) == nullptr;
}

// The squads of the list the world still holds.
std::vector<uint32_t> Present(const std::vector<uint32_t>& ids)
{
    std::vector<uint32_t> present;
    std::copy_if(ids.begin(), ids.end(), std::back_inserter(present),
                 [](uint32_t id) { return !IsGone(id); });
    return present;
}

void AddOnce(std::vector<uint32_t>& ids, uint32_t id)
{
    // A repeated add keeps the first place in the order: adding 7 to 7, 5 leaves 7, 5.
    if (std::find(ids.begin(), ids.end(), id) == ids.end())
    {
        ids.push_back(id);
    }
}

void Erase(std::vector<uint32_t>& ids, uint32_t id)
{
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}
}  // namespace

bool PlayerSharedHolds::HasSharedHoldSquad(uint32_t squadID) const
{
    return std::find(m_squads.begin(), m_squads.end(), squadID) != m_squads.end();
}

void PlayerSharedHolds::AddSharedHoldSquad(uint32_t squadID)
{
    AddOnce(m_squads, squadID);
}

void PlayerSharedHolds::AddSharedHoldLoadingSquad(uint32_t squadID)
{
    AddOnce(m_loading, squadID);
}

void PlayerSharedHolds::RemoveSharedHoldSquad(uint32_t squadID)
{
    Erase(m_squads, squadID);
}

void PlayerSharedHolds::RemoveSharedHoldLoadingSquad(uint32_t squadID)
{
    Erase(m_loading, squadID);
}

void PlayerSharedHolds::ClearSharedHolds()
{
    m_squads.clear();
    m_loading.clear();
}

void PlayerSharedHolds::DropGoneSharedHoldSquads()
{
    for (std::vector<uint32_t>* ids : {&m_squads, &m_loading})
    {
        // Passing pointers in the loop edits the members themselves, and remove_if keeps the
        // survivors in order.
        ids->erase(std::remove_if(ids->begin(), ids->end(), IsGone), ids->end());
    }
}

void PlayerSharedHolds::SaveSharedHolds(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("SHHP", kSaveVersion);
    // Pool first, then loading: the load reads them back in this order.
    WriteSavedIDs(chunky.GetAdapter(), Present(m_squads));
    WriteSavedIDs(chunky.GetAdapter(), Present(m_loading));
    chunky.PopChunk();
}

void PlayerSharedHolds::LoadSharedHolds(fs::Chunky& chunky)
{
    if (!OpenOptionalDataChunk(chunky, "SHHP", kSaveVersion))
    {
        ClearSharedHolds();  // a save from before the players kept their pools
        return;
    }
    std::vector<uint32_t> squads = ReadSavedIDs(chunky, "shared-hold squads", true);
    std::vector<uint32_t> loading = ReadSavedIDs(chunky, "shared-hold loading squads", true);
    // A squad is either waiting or walking in, so pool 4, 9 with loading 9 is refused.
    for (uint32_t id : loading)
    {
        if (std::find(squads.begin(), squads.end(), id) != squads.end())
        {
            throw fs::Chunky::Exception("SHHP: a squad both in the pool and walking in");
        }
    }
    // The chunk is closed before the members change, so an exception up to here leaves the old
    // lists in place.
    chunky.PopChunk();
    m_squads = std::move(squads);
    m_loading = std::move(loading);
}

PlayerSharedHolds* PlayerSharedHolds::Of(const Player* player)
{
    // A null pointer or a player without these lists gives null. The const_cast lets a caller
    // holding a const player change the lists.
    return dynamic_cast<PlayerSharedHolds*>(const_cast<Player*>(player));
}
