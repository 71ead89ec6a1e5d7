#include "shared/network/internal/interfaces/joinvalidation.h"

#include <algorithm>

#include "shared/assist/messagebuffer.h"
#include "shared/network/internal/interfaces/matchslots.h"

namespace Net
{
namespace
{
JoinRefusal Refusal(int32_t code, const char* text)
{
    JoinRefusal refusal;
    refusal.code = code;
    refusal.text = text;
    return refusal;
}

// A seat for the joining player: a free slot; for a group leader, one held slot per member of
// his group; for a member, the seat his leader holds or a free one.
bool CheckSeats(const PeerAddInfo& join, MatchInfo& match, JoinRefusal& refusal)
{
    const uint64_t userID = join.station.players.front().userID;
    MatchSlotTable slots(match.slots);
    bool seated = false;
    if (join.groupUserIDs.empty())
    {
        seated = slots.FindFreeSlotForUser(userID) >= 0;
    }
    else if (join.groupUserIDs.front() == userID)
    {
        seated = slots.ReserveSlotsForGroup(userID, join.groupUserIDs.size());
    }
    else
    {
        const uint64_t leaderID = join.groupUserIDs.front();
        const bool held =
            std::any_of(match.slots.begin(), match.slots.end(),
                        [&](const MatchSlotInfo& slot)
                        { return slot.reservedByUserID == leaderID && slot.userID == 0; });
        seated = (leaderID != 0 && held) || slots.FindFreeSlotForUser(userID) >= 0;
    }
    if (!seated)
    {
        refusal = Refusal(JoinRefusal::kNoSlot, "no slot available for this user");
    }
    return seated;
}
}  // namespace

bool JoinValidation::CheckBuild(const StringTriple& joiner, const StringTriple& host,
                                JoinRefusal& refusal)
{
    struct BuildCheck
    {
        bool differs;
        int32_t code;
        const char* text;
    };
    const BuildCheck checks[] = {
        {joiner.isDevMode != host.isDevMode, JoinRefusal::kDevMode, "isDevMode mismatch"},
        {joiner.modName != host.modName, JoinRefusal::kModName, "modName mismatch"},
        {joiner.modVersion != host.modVersion, JoinRefusal::kModVersion, "modVersion mismatch"},
        {joiner.appBinaryCRC != host.appBinaryCRC, JoinRefusal::kAppBinaryCRC,
         "appBinaryCRC mismatch"},
        {joiner.modDllFile != host.modDllFile, JoinRefusal::kModDllFile, "modDllFile mismatch"},
        {joiner.modDllCRC != host.modDllCRC, JoinRefusal::kModDllCRC, "modDllCRC mismatch"},
        {joiner.dataCRC != host.dataCRC, JoinRefusal::kDataCRC, "dataCRC mismatch"},
    };
    for (const BuildCheck& check : checks)
    {
        if (check.differs)
        {
            refusal = Refusal(check.code, check.text);
            return false;
        }
    }
    return true;
}

bool JoinValidation::Encode(const PeerAddInfo& info, std::vector<uint8_t>& bytes)
{
    MessageBuffer buffer;
    const bool written = info.Write(buffer);
    buffer.CopyBytes(bytes);
    return written;
}

bool JoinValidation::Decode(const std::vector<uint8_t>& bytes, PeerAddInfo& out)
{
    out.Reset();
    MessageBuffer buffer(bytes);
    PeerAddInfo read;
    if (!read.Read(buffer) || buffer.GetRemaining() != 0 ||
        std::any_of(read.station.players.begin(), read.station.players.end(),
                    [](const MatchPlayerInfo& player) { return player.userID == 0; }))
    {
        return false;
    }
    out = std::move(read);
    return true;
}

JoinRefusal JoinValidation::Unreadable()
{
    return Refusal(JoinRefusal::kAppVerification, "join data is corrupt");
}

StationInfo JoinValidation::BuildLocalStation(const std::vector<ProfileInfo>& localUsers,
                                              uint64_t stationID, const StringTriple& compatibility)
{
    StationInfo station;
    station.stationID = stationID;
    station.compatibility = compatibility;
    if (!localUsers.empty())
    {
        station.machineName = localUsers.front().name;
    }
    for (const ProfileInfo& user : localUsers)
    {
        MatchPlayerInfo player;
        player.userID = user.userID;
        player.stationID = stationID;
        player.name = user.name;
        station.players.push_back(std::move(player));
    }
    return station;
}

bool JoinValidation::CheckOnHost(const PeerAddInfo& join, MatchInfo& match, JoinRefusal& refusal)
{
    refusal.Clear();
    if (join.password != match.password)
    {
        refusal = Refusal(JoinRefusal::kNotJoinable, "match cannot be joined manually");
        return false;
    }
    if (!CheckBuild(join.station.compatibility, match.compatibility, refusal))
    {
        return false;
    }
    if (!match.isJoinable)
    {
        refusal = Refusal(JoinRefusal::kNotJoinable, "match is not joinable");
        return false;
    }
    if (join.station.players.size() != 1)
    {
        refusal = Refusal(JoinRefusal::kMultiplePlayers,
                          "unable to handle multiple players per station!");
        return false;
    }
    const MatchSlotTable slots(match.slots);
    if (std::any_of(join.station.players.begin(), join.station.players.end(),
                    [&](const MatchPlayerInfo& player)
                    { return slots.IndexOfUser(player.userID) >= 0; }))
    {
        refusal = Refusal(JoinRefusal::kPlayerInGame, "same player already exists in game");
        return false;
    }
    return CheckSeats(join, match, refusal);
}
}  // namespace Net
