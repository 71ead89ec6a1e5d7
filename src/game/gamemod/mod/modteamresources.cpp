/*
 * Keeps the team records in a vector in the order the teams were added, and finds them by a linear
 * search on the team id. The same order runs through the sync token and the saved chunk. Save and
 * Load must mirror each other field by field, since the chunk carries no field names; Load builds
 * a separate list and swaps it in at the end.
 */
#include "game/gamemod/mod/modteamresources.h"

#include <mutex>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"

namespace
{
constexpr uint32_t kChunkVersion = 1;
// teamID, four resources, four population pairs.
constexpr size_t kFixedRecordBytes = 4 + 4 * 4 + 4 * 8;
// The longest packed rally target Load accepts, checked before the buffer for it is allocated.
constexpr size_t kMaxPackedTarget = 64;

void WritePair(fs::ByteStreamAdapter& out, const PopulationPair& pair)
{
    out.WriteInt32(pair.personnel);
    out.WriteInt32(pair.vehicle);
}

PopulationPair ReadPair(fs::ByteStreamAdapter& in)
{
    PopulationPair pair;
    pair.personnel = in.ReadInt32();
    pair.vehicle = in.ReadInt32();
    return pair;
}
}  // namespace

// The container is made here for each new record, so Save and Load can use the pointer without a
// null test.
ModTeamResources::TeamRecord::TeamRecord(int32_t team)
    : teamID(team), playerModifiers(std::make_unique<ModifierContainer>(kPlayerModifierCount))
{
}

// Returns an index because a later push_back may move the records and leave pointers to them
// dangling. For a team that already has a record, startingResources is ignored and its stockpile
// stays as it is.
size_t ModTeamResources::GetOrAddTeam(const ResourceAmount& startingResources, int32_t teamID)
{
    for (size_t i = 0; i < m_teams.size(); ++i)
    {
        if (m_teams[i].teamID == teamID)
        {
            return i;
        }
    }
    TeamRecord record(teamID);
    record.resources = startingResources;
    m_teams.push_back(std::move(record));
    return m_teams.size() - 1;
}

ModTeamResources::TeamRecord* ModTeamResources::FindTeam(int32_t teamID)
{
    for (TeamRecord& record : m_teams)
    {
        if (record.teamID == teamID)
        {
            return &record;
        }
    }
    return nullptr;
}

const ModTeamResources::TeamRecord* ModTeamResources::FindTeam(int32_t teamID) const
{
    // The cast only reuses the search above, which changes nothing itself.
    return const_cast<ModTeamResources*>(this)->FindTeam(teamID);
}

void ModTeamResources::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("ModTeamResources");
    static const Dictionary::Key s_team = keyedCRCEntry::s_dictionary.GetKey("TeamResources");
    static const Dictionary::Key s_teamID = keyedCRCEntry::s_dictionary.GetKey("TeamID");
    static const Dictionary::Key s_resource = keyedCRCEntry::s_dictionary.GetKey("Resource");

    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    // Records are hashed in vector order, so two machines must add their teams in the same order
    // to get the same token.
    PushCRCSection(block, s_section);
    for (const TeamRecord& record : m_teams)
    {
        PushCRCSection(block, s_team);
        AddCRCValues(block, CRCField{s_teamID, record.teamID},
                     CRCField{s_resource, record.resources.requisition},
                     CRCField{s_resource, record.resources.power},
                     CRCField{s_resource, record.resources.popcap},
                     CRCField{s_resource, record.resources.grakka});
        PopCRCSection(block);
    }
    PopCRCSection(block);
}

void ModTeamResources::Save(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("TMRS", kChunkVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(static_cast<uint32_t>(m_teams.size()));
    for (const TeamRecord& record : m_teams)
    {
        out.WriteInt32(record.teamID);
        out.WriteFloat(record.resources.requisition);
        out.WriteFloat(record.resources.power);
        out.WriteFloat(record.resources.popcap);
        out.WriteFloat(record.resources.grakka);
        WritePair(out, record.usedPopulation);
        WritePair(out, record.basePopulationCap);
        WritePair(out, record.forcedPopulationCap);
        WritePair(out, record.reservedPopulation);
        // The modifiers go into the same open chunk, between the fixed fields and the rally
        // target; Load reads them at the same place.
        record.playerModifiers->Save(chunky);
        std::vector<uint8_t> target;
        base::ByteWriter writer(target);
        record.rallyTarget.PackTarget(writer);
        // The packed target varies in length, so its size goes first.
        out.WriteUInt32(static_cast<uint32_t>(target.size()));
        out.WriteBytes(target.data(), target.size());
    }
    chunky.PopChunk();
}

bool ModTeamResources::Load(fs::Chunky& chunky)
{
    fs::Chunky::ChunkHeader next;
    if (!chunky.PeekNextChunk(next) || next.IsFolder() || next.GetId() != fs::ChunkId("TMRS"))
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("TMRS", kChunkVersion);
    if (header.GetVersion() > kChunkVersion)
    {
        throw fs::Chunky::Exception("TMRS of a newer version");
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // Counts down the payload bytes not yet accounted for. A record's fixed part takes 4 + 16 + 32
    // = 52, so with 40 left take throws before the fields are read.
    size_t left = header.GetSize();
    const auto take = [&left](size_t bytes)
    {
        if (bytes > left)
        {
            throw fs::Chunky::Exception("TMRS: record beyond the chunk");
        }
        left -= bytes;
    };
    take(4);
    const uint32_t count = in.ReadUInt32();
    std::vector<TeamRecord> teams;
    for (uint32_t i = 0; i < count; ++i)
    {
        take(kFixedRecordBytes);
        TeamRecord record(in.ReadInt32());
        record.resources.requisition = in.ReadFloat();
        record.resources.power = in.ReadFloat();
        record.resources.popcap = in.ReadFloat();
        record.resources.grakka = in.ReadFloat();
        record.usedPopulation = ReadPair(in);
        record.basePopulationCap = ReadPair(in);
        record.forcedPopulationCap = ReadPair(in);
        record.reservedPopulation = ReadPair(in);
        // The container's saved size is not known beforehand, so it is measured by the stream
        // position and charged after the read.
        const uint64_t before = in.GetStream().Tell();
        record.playerModifiers->Load(chunky);
        take(static_cast<size_t>(in.GetStream().Tell() - before));
        take(4);
        const uint32_t targetSize = in.ReadUInt32();
        if (targetSize > kMaxPackedTarget)
        {
            throw fs::Chunky::Exception("TMRS: rally target too long");
        }
        take(targetSize);
        std::vector<uint8_t> target(targetSize);
        in.ReadBytes(target.data(), target.size());
        base::ByteReader reader(target);
        if (!record.rallyTarget.UnpackTarget(reader))
        {
            throw fs::Chunky::Exception("TMRS: damaged rally target");
        }
        teams.push_back(std::move(record));
    }
    chunky.PopChunk();
    // By now the whole chunk has been read and checked, so an exception above leaves m_teams
    // untouched. The lock covers just the swap.
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    m_teams = std::move(teams);
    return true;
}
