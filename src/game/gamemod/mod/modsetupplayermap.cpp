// The set-up's player map in saved games, and its restoring in place of a new assignment.
#include <set>
#include <string>

#include "engine/corvane/player.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"

namespace
{
// Writes the slot-to-player links into one data chunk of a saved game and reads them back in two
// stages. Loading only parks the entries in m_savedPlayerMap; restoring later checks them against
// the slots and the world, so both must be filled by then.
constexpr fs::ChunkId kPlayerMapChunk("PMAP");
constexpr uint32_t kPlayerMapVersion = 1;
// Three 4-byte fields per entry, 4 + 4 + 4 = 12; it must change with the fields written below.
constexpr uint64_t kEntryBytes = 12;
}  // namespace

void ModSetup::SavePlayerMap(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk(kPlayerMapChunk, kPlayerMapVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(static_cast<uint32_t>(m_record.playerMap.size()));
    for (const ModPlayerMapEntry& entry : m_record.playerMap)
    {
        out.WriteUInt32(entry.setupIndex);
        out.WriteUInt32(entry.simID);
        out.WriteInt32(entry.simTeam);
    }
    chunky.PopChunk();
}

void ModSetup::LoadPlayerMap(fs::Chunky& chunky)
{
    // Dropped before any read, so an exception further down leaves no older map behind.
    m_savedPlayerMap.reset();
    const uint32_t version = chunky.ReadDataChunk(kPlayerMapChunk, kPlayerMapVersion).GetVersion();
    if (version != kPlayerMapVersion)
    {
        throw fs::Chunky::Exception("player map of unknown version " + std::to_string(version));
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const uint32_t count = chunky.ReadCount(kEntryBytes, "player map entries");
    std::vector<ModPlayerMapEntry> entries(count);
    for (ModPlayerMapEntry& entry : entries)
    {
        entry.setupIndex = in.ReadUInt32();
        entry.simID = in.ReadUInt32();
        entry.simTeam = in.ReadInt32();
    }
    chunky.PopChunk();
    m_savedPlayerMap = std::move(entries);
}

bool ModSetup::RestoreSavedPlayerMap(const ModWorld& world)
{
    // Needs a saved map to be present. It is used up here even if a check fails.
    std::vector<ModPlayerMapEntry> entries = std::move(*m_savedPlayerMap);
    m_savedPlayerMap.reset();
    m_record.playerMap.clear();
    std::set<uint32_t> slots;
    std::set<uint32_t> players;
    for (const ModPlayerMapEntry& entry : entries)
    {
        // An insert reports false for a repeat: links 0 to 5 and 1 to 5 fail at the second entry.
        if (entry.setupIndex >= m_record.slots.size() ||
            world.GetPlayerFromID(entry.simID) == nullptr ||
            !slots.insert(entry.setupIndex).second || !players.insert(entry.simID).second)
        {
            dbTracef("MOD -- The saved player map does not fit the match (slot %u, player %u)",
                     entry.setupIndex, entry.simID);
            return false;
        }
    }
    // Reached only when every entry passed, so a failure leaves the record's map empty.
    m_record.playerMap = std::move(entries);
    return true;
}
