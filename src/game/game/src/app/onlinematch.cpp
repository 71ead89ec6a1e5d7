/*
 * Turns the host's scripted description and its joiners into a match record, and turns the
 * network's match back into a local description on each machine. BuildOnlineMatch fills a fresh
 * record and moves it to the caller only once every joiner has a slot. ApplyOnlineMatch rebuilds a
 * copy through BuildGameInfoFromMatch, puts this machine's own settings back and replaces the
 * caller's object last, so a refusal in either function leaves the description or record passed in
 * as it was.
 */
#include "game/game/src/app/onlinematch.h"

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/gameinfo/gameinfobuilders.h"
#include "game/gamemod/mod/modsetup.h"

namespace
{
constexpr int32_t kMaxSkirmishTeam = 1;

// The fallback needs at least one race in the mod, which BuildOnlineMatch checks before it makes
// any slot.
uint8_t RaceOf(const ModSetup& setup, const std::u16string& raceName)
{
    const uint8_t race = raceName.empty() ? ModSetup::kUnknownRace
                                          : setup.GetRaceIDByName(base::Utf16ToUtf8(raceName));
    return race != ModSetup::kUnknownRace ? race : setup.GetRaceIDAt(0);
}

// The caller has already limited `team` to 0 or 1, so narrowing it to uint8_t loses nothing; a -1
// passed here would turn into 255.
Net::MatchSlotInfo PlayerSlot(const ModSetup& setup, int32_t index, const JoinedPlayer& player,
                              int32_t team)
{
    Net::MatchSlotInfo slot;
    slot.slotIndex = index;
    slot.status = Net::kSlotPlayer;
    slot.userID = player.stationID;
    slot.name = player.name;
    slot.teamID = static_cast<uint8_t>(team);
    slot.factionID = 0;
    slot.raceID = RaceOf(setup, player.raceName);
    slot.isReady = true;
    return slot;
}
}  // namespace

bool BuildOnlineMatch(const GameInfo& hostInfo, const JoinedPlayer& host,
                      const std::vector<JoinedPlayer>& joiners, OnlineMatchRecord& out,
                      std::string& error)
{
    const ModSetup* setup = ModSetup::Instance();
    if (setup == nullptr || setup->GetRaceCount() == 0)
    {
        error = "no races to play";
        return false;
    }
    OnlineMatchRecord record;
    record.randomSeed = hostInfo.GetRandomSeed();
    record.info.mapName = base::Utf8ToUtf16(hostInfo.GetScenarioInfo().GetFileName());
    Net::MatchOptions options;  // a team match
    for (size_t i = 0; i < hostInfo.GetOptionCount(); ++i)
    {
        const GameInfo::Option* option = hostInfo.GetOptionAt(i);
        options.options.emplace_back(option->id, static_cast<int32_t>(option->choice));
    }
    record.info.options = options.ToText();
    // Counts the joiners seated so far, and so is also the index of the next one to seat.
    size_t next = 0;
    for (size_t i = 0; i < hostInfo.GetPlayerCount(); ++i)
    {
        const GameInfo::PlayerKind kind = hostInfo.GetPlayer(i).kind;
        const int32_t index = static_cast<int32_t>(i);
        // Slot 0 goes to the host whatever kind the scripted description gives it.
        if (i == 0)
        {
            const int32_t team = host.team >= 0 ? host.team : 0;
            if (team > kMaxSkirmishTeam)
            {
                error = "team out of range for the host";
                return false;
            }
            record.info.slots.push_back(PlayerSlot(*setup, index, host, team));
        }
        else if (kind == GameInfo::Open && next < joiners.size())
        {
            const JoinedPlayer& joiner = joiners[next];
            // The alternation follows the join order, not the slot number: joiner 0 gets team 1,
            // joiner 1 team 0, joiner 2 team 1. A joiner who named a team still uses up its turn.
            const int32_t team =
                joiner.team >= 0 ? joiner.team : static_cast<int32_t>((next + 1) % 2);
            if (team > kMaxSkirmishTeam)
            {
                error = "team out of range for a joined player";
                return false;
            }
            // The slot keeps its index in the scenario, so skipped slots leave gaps: with a
            // computer in slot 1 and slot 2 open, the first joiner is the second entry of the list
            // but has slotIndex 2.
            record.info.slots.push_back(PlayerSlot(*setup, index, joiner, team));
            ++next;
        }
    }
    if (next < joiners.size())
    {
        error = "the scenario has no slot for every player";
        return false;
    }
    out = std::move(record);
    return true;
}

bool ApplyOnlineMatch(GameInfo& gameInfo, uint32_t randomSeed, int32_t finalCall)
{
    GameInfo rebuilt = gameInfo;
    if (!BuildGameInfoFromMatch(rebuilt, finalCall))
    {
        dbTracef("NET -- the online match makes no valid match description");
        return false;
    }
    // These setters must follow the rebuild, so that their values replace whatever it left in the
    // copy; `gameInfo` still holds the script's choices here.
    rebuilt.SetRandomSeed(randomSeed);
    rebuilt.SetRecordGame(gameInfo.GetRecordGame());
    rebuilt.SetReplayName(gameInfo.GetReplayName());
    // Every machine of the match must check at one level. The minimal level a set-up script
    // gives its local match is the host's alone, so an online match checks at the normal level
    // (high where "sync_high" asks for it on every machine).
    rebuilt.SetSyncCheckLevel(gameInfo.GetSyncCheckLevel() == 1 ? 1 : 0);
    rebuilt.SetSessionName(gameInfo.GetSessionName());
    gameInfo = rebuilt;
    return true;
}
