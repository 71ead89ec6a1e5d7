// GameInfo: the chunk format that replays and saved games carry (see gameinfo.h).

#include "engine/filesystem/chunky.h"
#include "game/game/src/app/gameinfo/gameinfo.h"

namespace
{
// Throws the chunk format's own exception type, so a refusal made here lands in the first handler
// of Read and is recorded as a chunk error, like damage found by the chunk reader itself.
[[noreturn]] void Refuse(const std::string& what)
{
    throw fs::Chunky::Exception("GAMEINFO -- " + what);
}

// The limit itself is allowed: with a limit of 8, a count of 8 passes and 9 is refused. It must
// run before the count is used to size a list or drive a loop, because the count comes straight
// from the file.
void CheckCount(uint32_t count, size_t limit, const char* what)
{
    if (count > limit)
    {
        Refuse(std::string(what) + " count " + std::to_string(count) + " above " +
               std::to_string(limit));
    }
}

// Both ends of the range are accepted. A version above the newest is refused because its layout is
// unknown here, and the fields carry no tags that would let a reader skip the ones it does not
// know.
void CheckVersion(const fs::Chunky::ChunkHeader& header, uint32_t oldest, uint32_t newest)
{
    if (header.GetVersion() < oldest || header.GetVersion() > newest)
    {
        Refuse("chunk " + header.GetId().ToString() + " of unknown version " +
               std::to_string(header.GetVersion()));
    }
}
}  // namespace

// Writes one BASE chunk, then a GPLY folder holding an INFO chunk for each slot. The fields have
// no names or tags, so their order and width are the format: a change here needs the same change
// in ReadChunks, and a new field also needs a higher version and a version test there.
void GameInfo::Write(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("BASE", kBaseVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteInt32(static_cast<int32_t>(m_gameType));
    out.WriteUInt32(static_cast<uint32_t>(m_players.size()));
    out.WriteInt32(static_cast<int32_t>(m_randomSeed));
    out.WriteUInt32(static_cast<uint32_t>(m_options.size()));
    // The choice goes out before the id, and ReadChunks takes them back in that order.
    for (const Option& option : m_options)
    {
        out.WriteUInt32(option.choice);
        out.WriteInt32(static_cast<int32_t>(option.id));
    }
    out.WriteBool(m_legacyFlag);
    out.WriteString(std::u16string_view(m_sessionName));
    out.WriteUInt32(m_gameDifficulty);
    out.WriteUInt32(static_cast<uint32_t>(m_winConditions.size()));
    for (const WinCondition& winCondition : m_winConditions)
    {
        out.WriteInt32(static_cast<int32_t>(winCondition.id));
    }
    out.WriteInt32(m_syncCheckLevel);
    out.WriteBool(m_autoTeams);
    out.WriteUInt32(m_teamCount);
    out.WriteBool(m_freeForAll);
    out.WriteBool(m_teamsByRace);
    out.WriteBool(m_matchFlag);
    // Last in the chunk because version 9 ends just before it; the older layout is thus a plain
    // prefix of this one.
    out.WriteInt32(m_startingWave);
    chunky.PopChunk();

    for (const PlayerInfo& player : m_players)
    {
        chunky.WriteFolderChunk("GPLY", kPlayerFolderVersion);
        chunky.WriteDataChunk("INFO", kPlayerInfoVersion);
        WritePlayer(chunky, player);
        // The first pop closes INFO and the second closes GPLY, so the next slot's folder becomes
        // a sibling and not a child.
        chunky.PopChunk();
        chunky.PopChunk();
    }
}

// Expects the caller to have opened the INFO chunk and to close it afterwards, whereas ReadPlayer
// opens and closes that chunk itself.
void GameInfo::WritePlayer(fs::Chunky& chunky, const PlayerInfo& player) const
{
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteString(std::u16string_view(player.name));
    // A closed slot is stored as an open one, so the difference does not survive a save and load.
    out.WriteInt32(player.kind == Closed ? Open : player.kind);
    out.WriteUInt32(player.team);
    out.WriteString(std::string_view(player.raceName));
    out.WriteUInt64(player.userId);
    out.WriteInt32(player.onlineLevel);
    out.WriteInt32(player.playerId);
    out.WriteUInt32(player.computerDifficulty);
    // A negative index keeps its bits through the cast: -1 is stored as 4294967295 and the cast in
    // ReadPlayer turns it back into -1.
    out.WriteUInt32(static_cast<uint32_t>(player.heroIndex));
    out.WriteBool(player.wasRandom);
    // The level is in the record twice, and both copies hold the same value. Dropping either would
    // shift every field after it.
    out.WriteInt32(player.onlineLevel);
    // Written without a length, so the size of the paint array is part of the format.
    out.WriteBytes(player.colours.paints.data(), player.colours.paints.size());
    out.WriteString(std::string_view(player.colours.badgeName));
    out.WriteInt32(player.colours.value);
    out.WriteString(std::u16string_view(player.colours.chapterName));
    out.WriteUInt8(player.raceId);
    const SlotHeroLoadout& hero = player.heroLoadout;
    // No count precedes the wargear either; changing the length of this array changes the record
    // layout.
    for (uint16_t wargear : hero.wargear)
    {
        out.WriteUInt16(wargear);
    }
    out.WriteUInt32(hero.experience);
    out.WriteUInt8(hero.raceId);
    out.WriteInt32(hero.prestigeLevel);
}

// Either the whole description is read or it is left reset: each handler clears what was read so
// far, notes the kind of failure and passes the exception on. The result is stored after Reset so
// that the reset cannot overwrite it.
void GameInfo::Read(fs::Chunky& chunky)
{
    try
    {
        ReadChunks(chunky);
        m_loadResult = kLoadOk;
    }
    catch (const fs::Chunky::Exception&)
    {
        Reset();
        m_loadResult = kLoadChunkError;
        throw;
    }
    catch (const fs::ByteStream::Exception&)
    {
        // A count or length beyond the bytes left is a bound error like a truncated chunk.
        Reset();
        m_loadResult = kLoadChunkError;
        throw;
    }
    catch (...)
    {
        Reset();
        m_loadResult = kLoadOtherError;
        throw;
    }
}

void GameInfo::ReadChunks(fs::Chunky& chunky)
{
    // Needed before reading, since win conditions are appended to their list and the fields an
    // older version lacks are never assigned below.
    Reset();
    const fs::Chunky::ChunkHeader base = chunky.ReadDataChunk("BASE", kBaseVersion);
    CheckVersion(base, 9, kBaseVersion);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    m_gameType = static_cast<uint32_t>(in.ReadInt32());
    if (!IsKnownGameType(m_gameType))
    {
        Refuse("game type " + std::to_string(m_gameType) + " is not one known game type");
    }
    const uint32_t slotCount = in.ReadUInt32();
    CheckCount(slotCount, kMaxPlayers, "slot");
    // Sizes the slot list now; the loop over m_players at the end then expects one GPLY folder for
    // each of these slots.
    SetPlayerCount(slotCount);
    m_randomSeed = static_cast<uint32_t>(in.ReadInt32());
    const uint32_t optionCount = in.ReadUInt32();
    CheckCount(optionCount, kMaxOptions, "option");
    for (uint32_t i = 0; i < optionCount; ++i)
    {
        const uint32_t choice = in.ReadUInt32();
        const uint32_t id = static_cast<uint32_t>(in.ReadInt32());
        SetOption(id, choice);
    }
    m_legacyFlag = in.ReadBool();
    in.ReadString(m_sessionName, kMaxSessionNameLength);
    m_gameDifficulty = in.ReadUInt32();
    const uint32_t winConditionCount = in.ReadUInt32();
    CheckCount(winConditionCount, kMaxWinConditions, "win-condition");
    for (uint32_t i = 0; i < winConditionCount; ++i)
    {
        m_winConditions.push_back(WinCondition{static_cast<uint32_t>(in.ReadInt32())});
    }
    m_syncCheckLevel = in.ReadInt32();
    m_autoTeams = in.ReadBool();
    m_teamCount = in.ReadUInt32();
    m_freeForAll = in.ReadBool();
    m_teamsByRace = in.ReadBool();
    m_matchFlag = in.ReadBool();
    // A version 9 chunk has no starting wave, so the value left by Reset stands.
    if (base.GetVersion() >= 10)
    {
        m_startingWave = in.ReadInt32();
    }
    chunky.PopChunk();

    for (PlayerInfo& player : m_players)
    {
        CheckVersion(chunky.ReadFolderChunk("GPLY", kPlayerFolderVersion), 1, kPlayerFolderVersion);
        ReadPlayer(chunky, player);
        chunky.PopChunk();
    }
}

void GameInfo::ReadPlayer(fs::Chunky& chunky, PlayerInfo& player)
{
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("INFO", kPlayerInfoVersion);
    CheckVersion(header, 1, kPlayerInfoVersion);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    in.ReadString(player.name, kMaxPlayerNameLength);
    player.kind = static_cast<PlayerKind>(in.ReadInt32());
    player.team = in.ReadUInt32();
    in.ReadString(player.raceName, kMaxRaceNameLength);
    player.userId = in.ReadUInt64();
    player.onlineLevel = in.ReadInt32();
    player.playerId = in.ReadInt32();
    player.computerDifficulty = in.ReadUInt32();
    player.heroIndex = static_cast<int32_t>(in.ReadUInt32());
    player.wasRandom = in.ReadBool();
    player.onlineLevel = in.ReadInt32();
    in.ReadBytes(player.colours.paints.data(), player.colours.paints.size());
    in.ReadString(player.colours.badgeName, ArmyColours::kMaxBadgeNameLength);
    player.colours.value = in.ReadInt32();
    // Versions 1 to 6 go straight from the colour value to the race id, version 7 adds the chapter
    // name between them, and version 8 also adds the hero loadout after the race id. Reading a
    // field the version lacks would consume the bytes of the next one.
    if (header.GetVersion() >= 7)
    {
        in.ReadString(player.colours.chapterName, ArmyColours::kMaxChapterNameLength);
    }
    player.raceId = in.ReadUInt8();
    if (header.GetVersion() >= 8)
    {
        SlotHeroLoadout& hero = player.heroLoadout;
        for (uint16_t& wargear : hero.wargear)
        {
            wargear = in.ReadUInt16();
        }
        hero.experience = in.ReadUInt32();
        hero.raceId = in.ReadUInt8();
        hero.prestigeLevel = in.ReadInt32();
    }
    chunky.PopChunk();
}
