/*
 * Reports a finished match to the match service and books its effects on the players.
 * ReportMatchStats picks the custom, ranked or survival path from the service's match record,
 * while ReportSurvivalMatch enters the survival path directly. The ranked and custom paths build a
 * result record and new standings on a copy of the context, hand the record over, and only then
 * keep the standings and write the local player's statistics. The survival path books the local
 * hero first and remembers the outcome in the context. Results and scores come from the statistics
 * writer's tallies, so final states must be set beforehand.
 */
#include "game/game/src/app/stats/matchstatsreport.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/asciicase.h"
#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/stats/rankpoints.h"
#include "game/gamemod/contentmanagement/bastionmatch.h"
#include "game/gamemod/contentmanagement/bastiontuning.h"
#include "game/gamemod/contentmanagement/modachievement.h"
#include "game/gamemod/contentmanagement/playerstatsentry.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/simulation/propertybags/factionraceids.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/internal/interfaces/nomatch.h"

namespace
{
using Slot = GameInfo::PlayerInfo;

// Achievement counters of a ranked game.
constexpr int32_t kCounterRankedGames = 22;
constexpr int32_t kCounterRankedKills = 32;
constexpr int32_t kCounterRankedWins = 24;
constexpr int32_t kCounterWinStreak = 33;
constexpr int32_t kCounterDecisiveWin = 34;
constexpr int32_t kCounterPerfectWin = 35;
constexpr int32_t kCounterBestPlayer = 31;
constexpr int32_t kCounterFullParty = 21;
constexpr int32_t kCounterMapMinutes = 74;
constexpr int32_t kWinStreakGoal = 5;
// Compared for equality, not as a lower bound, in UpdateLocalAchievements.
constexpr int32_t kDecisiveValue = 500;
constexpr int32_t kEndCodeGameOver = 2;
constexpr const char* kMapTimeScenarios[] = {"2p_IceStationObelis", "4p_SelenonFissure",
                                             "6p_ArgentShelf"};

// Survival achievements: the score thresholds, the hero level above which the top level
// counts, the final wave of each map, the long survival on the first map, and the kills of the
// heroes of some races (the running total, then the match's).
struct ScoreAchievement
{
    int64_t threshold;
    int32_t achievement;
};
constexpr ScoreAchievement kScoreAchievements[] = {
    {500000, 50}, {1500000, 51}, {2500000, 52}, {5000000, 53}, {10000000, 54}};
constexpr int32_t kMaxLevelAchievement = 55;
constexpr int32_t kMaxLevelAbove = 19;
// Indexed by a map's position in StatLogging::kBastionMaps, so both arrays must keep the same
// order and this one must have an entry for each map there.
constexpr int32_t kFinalWaveAchievements[] = {56, 57};  // by survival map
constexpr int32_t kLongSurvivalAchievement = 68;
constexpr int32_t kLongSurvivalAbove = 16;
struct KillAchievements
{
    FactionRaceIds::Faction faction;
    int32_t total;
    int32_t inMatch;  // -1: none
};
// A player's race can match one row here; for kIronmark only the running total is counted, because
// its second number is -1.
constexpr KillAchievements kKillAchievements[] = {
    {FactionRaceIds::kOrdovars, 58, 59},
    {FactionRaceIds::kIronmark, 62, -1},
    {FactionRaceIds::kGruknars, 66, 67},
};
// Game types whose result the match service receives.
constexpr uint32_t kMultiplayerTypes = 0x558;

// The match service's view of a survival match played without an online match (a
// single-player match), for the length of its report: its map, id and type from the match
// description, this machine its host.
class LocalSurvivalMatch final : public Net::NoMatch
{
public:
    explicit LocalSurvivalMatch(const GameInfo& info)
    {
        m_info.matchID = info.GetOnlineId();
        m_info.mapName = base::Utf8ToUtf16(info.GetScenarioInfo().GetFileName());
        m_info.matchType = MatchResultService::RT_Survival;
    }
    // Answering true marks the description as present, while the peer, station and member queries
    // below answer that there is nobody else.
    bool CopyMatchInfo(Net::MatchInfo& out) const override
    {
        out = m_info;
        return true;
    }
    bool IsHost() const override { return true; }
    bool GetLocalPeer(Net::StationInfo&) const override { return false; }
    bool GetPeerInfo(uint64_t, Net::StationInfo&) const override { return false; }
    bool GetLocalStation(Net::StationInfo&) const override { return false; }
    bool GetMembers(std::vector<Net::MatchPlayerInfo>& out) const override
    {
        out.clear();
        return false;
    }
    void SetSlotRandomRaceAndHero(int32_t, uint8_t, uint8_t) override {}
    void ResetSlot(int32_t) override {}

private:
    Net::MatchInfo m_info;
};

bool IsComputer(const Slot& slot)
{
    return slot.kind == GameInfo::LocalComputer || slot.kind == GameInfo::RemoteComputer;
}

// Only slots held by a human or a computer take part in results, scores and ratings; every other
// kind is passed over by the loops that ask here.
bool IsReported(const Slot& slot)
{
    return slot.kind == GameInfo::LocalHuman || slot.kind == GameInfo::RemoteHuman ||
           IsComputer(slot);
}

// Gives null when there is no writer, no statistics or no tally for the player, so callers must
// supply their own fallback, as ResultOf and ScoreOf do.
const StatLogPlayerTally* TallyOf(const MatchStatsReport::Context& context, const Slot& slot)
{
    const StatLoggingInternal* internal =
        context.logging != nullptr ? context.logging->GetInternal() : nullptr;
    return internal != nullptr ? internal->FindTally(static_cast<uint32_t>(slot.playerId))
                               : nullptr;
}

int32_t ResultOf(const MatchStatsReport::Context& context, const Slot& slot)
{
    const StatLogPlayerTally* tally = TallyOf(context, slot);
    // A negative result means that no final state was set; it is reported as still playing, which
    // counts neither as a win nor as a disconnection.
    return tally != nullptr && tally->result >= 0 ? tally->result : StatLogging::PS_PLAYING;
}

int32_t ScoreOf(const MatchStatsReport::Context& context, const Slot& slot)
{
    const StatLogPlayerTally* tally = TallyOf(context, slot);
    return tally != nullptr ? tally->score : 0;
}

int32_t MatchSeconds(const MatchStatsReport::Context& context)
{
    const StatLoggingInternal* internal =
        context.logging != nullptr ? context.logging->GetInternal() : nullptr;
    return internal != nullptr ? static_cast<int32_t>(internal->GetElapsedSeconds()) : 0;
}

// The slot of strictly the highest score among the human and computer slots; -1 for a tie.
int32_t FindBestPlayer(const GameInfo& info, const MatchStatsReport::Context& context)
{
    int32_t best = -1;
    int32_t bestScore = 0;
    bool tie = false;
    for (size_t i = 0; i < info.GetPlayerCount(); ++i)
    {
        const Slot& slot = info.GetPlayer(i);
        if (!IsReported(slot))
        {
            continue;
        }
        const int32_t score = ScoreOf(context, slot);
        // The first slot is taken whatever its score, so a match with only negative scores still
        // has a best player. A higher score clears an earlier tie: 500, 500, 700 gives slot 2,
        // while 300, 500, 500 gives -1.
        if (best < 0 || score > bestScore)
        {
            best = static_cast<int32_t>(i);
            bestScore = score;
            tie = false;
        }
        else if (score == bestScore)
        {
            tie = true;
        }
    }
    return tie ? -1 : best;
}

void TraceComputer(const char* report, const Slot& slot)
{
    dbTracef("%s - SimID:%u, raceID:%d, teamID:%d, uid:%llu, AI player, ignoring", report,
             static_cast<unsigned>(slot.playerId), static_cast<int>(slot.raceId),
             static_cast<int>(slot.team), static_cast<unsigned long long>(slot.userId));
}

// A rating as the display rating's rule counts it: whole points, never below 0.
uint32_t RatingValue(float rating)
{
    // The upper bound is the largest float below 2 to the power 32, since casting anything greater
    // to uint32_t is undefined. A NaN fails the comparison and gives 0; 1520.7 gives 1520.
    return rating > 0.0f ? static_cast<uint32_t>(std::min(rating, 4294967040.0f)) : 0u;
}

MatchStatsReport::Standing& StandingOf(MatchStatsReport::Context& context, const Slot& slot)
{
    // Indexing creates a default standing for a user who has none yet. The key is the user id
    // alone, so slots with the same id share one standing.
    return context.standings[slot.userId];
}

void UpdateSlotRankPoints(MatchStatsReport::Context& context, const Slot& slot, int32_t result,
                          int32_t seconds)
{
    MatchStatsReport::Standing& standing = StandingOf(context, slot);
    // Disconnected and aborted players are passed as noGain, winners as won; any other result sets
    // neither flag. The new points replace the old, so this must run once per slot and report.
    standing.rankPoints = MatchStatsReport::UpdateRankPoints(
        context, standing.rankPoints,
        result == StatLogging::PS_DISCONNECTED || result == StatLogging::PS_ABORTED,
        result == StatLogging::PS_WON, ScoreOf(context, slot), seconds);
}

// Match minutes on one of the long maps against a human of another team.
void CountMapTime(const GameInfo& info, const MatchStatsReport::Context& context, const Slot& local,
                  int32_t seconds)
{
    // The counter belongs to the signed-in user, so the slot must be that user's. Below 60 seconds
    // there is no whole minute to add.
    if (context.achievements == nullptr || !context.localUser ||
        *context.localUser != local.userId || seconds < 60)
    {
        return;
    }
    bool remoteEnemy = false;
    for (size_t i = 0; i < info.GetPlayerCount(); ++i)
    {
        const Slot& slot = info.GetPlayer(i);
        // Local humans and computers of other teams do not count as opponents here; a remote human
        // on another team is needed.
        remoteEnemy =
            remoteEnemy || (slot.kind == GameInfo::RemoteHuman && slot.team != local.team);
    }
    const std::string scenario = info.GetScenarioInfo().GetFileName();
    const bool longMap =
        std::any_of(std::begin(kMapTimeScenarios), std::end(kMapTimeScenarios),
                    [scenario](const char* name) { return base::EqualsNoCase(scenario, name); });
    if (remoteEnemy && longMap)
    {
        // Whole minutes are added: 150 seconds count as 2.
        context.achievements->AddProgress(kCounterMapMinutes, seconds / 60);
    }
}

// The local player's counters after a ranked game it finished.
void UpdateLocalAchievements(const GameInfo& info, const MatchStatsReport::Context& context,
                             const Slot& local, int32_t localIndex, int32_t bestPlayer)
{
    // The local user is tested before it is read. Games that are unranked, have no party count or
    // ended with another end code leave the counters alone.
    if (context.achievements == nullptr || !context.localUser ||
        *context.localUser != local.userId || !info.GetRanked() || context.partyMembers < 1 ||
        context.endCode != kEndCodeGameOver)
    {
        return;
    }
    ModAchievement& achievements = *context.achievements;
    const StatLogPlayerTally* tally = TallyOf(context, local);
    const std::array<int32_t, 3> values =
        tally != nullptr ? tally->achievementValues : std::array<int32_t, 3>{};
    achievements.AddProgress(kCounterRankedGames, 1);
    achievements.AddProgress(kCounterRankedKills, values[0]);
    if (ResultOf(context, local) == StatLogging::PS_WON)
    {
        achievements.AddProgress(kCounterRankedWins, 1);
        const StatLoggingInternal* internal = context.logging->GetInternal();
        const int32_t streak = internal != nullptr ? std::max(internal->winStreak, 0) : 0;
        // The stored streak is the one before this match, so a value of 4 reaches the goal of 5
        // here. Testing for equality gives the progress once per streak: 5 becomes 6 and adds
        // nothing.
        if (streak + 1 == kWinStreakGoal)
        {
            achievements.AddProgress(kCounterWinStreak, 1);
        }
        // Stays true while the third achievement value of every opposing human or computer is 0.
        // Team mates, unused slots and players without a tally do not spoil it.
        bool untouched = true;
        for (size_t i = 0; i < info.GetPlayerCount(); ++i)
        {
            const Slot& slot = info.GetPlayer(i);
            const StatLogPlayerTally* other = TallyOf(context, slot);
            untouched = untouched && (!IsReported(slot) || slot.team == local.team ||
                                      other == nullptr || other->achievementValues[2] == 0);
        }
        const bool decisive = values[1] == kDecisiveValue;
        // Either condition earns the first counter and both together earn the second as well, so a
        // win with both adds to each.
        if (decisive || untouched)
        {
            achievements.AddProgress(kCounterDecisiveWin, 1);
        }
        if (decisive && untouched)
        {
            achievements.AddProgress(kCounterPerfectWin, 1);
        }
    }
    // FindBestPlayer gives -1 for a tie, which equals no slot index, so a shared top score adds
    // nothing.
    if (bestPlayer == localIndex)
    {
        achievements.AddProgress(kCounterBestPlayer, 1);
    }
    if (context.partyMembers == 3)
    {
        achievements.AddProgress(kCounterFullParty, 1);
    }
}

// Hands the record to the match service, once the report is complete.
bool HandOver(const char* report, const GameInfo& info, MatchStatsReport::Context& context,
              const MatchResultService::ResultRecord& record)
{
    dbTracef("%s - reporting game results for match %s", report, info.GetGuid().c_str());
    // Without a network game or a service nothing is sent and the hand-over still counts as done,
    // so the caller goes on with the local bookkeeping.
    if (context.networkGame && context.service != nullptr && !context.service->ReportResult(record))
    {
        // A refused report stays unreported, so that the match's end can try again.
        dbTracef("%s - the match service refused the result of match %s", report,
                 info.GetGuid().c_str());
        return false;
    }
    return true;
}

// A result report needs the statistics writer and a signed-in local user.
bool CanReport(const char* report, const MatchStatsReport::Context& context)
{
    if (context.logging == nullptr)
    {
        dbTracef("%s - unable to report, no statLogging", report);
        return false;
    }
    if (!context.localUser)
    {
        dbTracef("%s - unable to find a local user", report);
        return false;
    }
    return true;
}

// Adds a human slot's entry to the result record (a computer slot is traced and left out);
// true when the slot's statistics count further, with its result.
bool AddEntry(const char* report, const Slot& slot, const MatchStatsReport::Context& context,
              bool hasStatistics, MatchResultService::ResultRecord& record, int32_t& result)
{
    if (!IsReported(slot))
    {
        return false;
    }
    if (IsComputer(slot))
    {
        TraceComputer(report, slot);
        return false;
    }
    // The result is written for human slots only; callers may use it just when this returns true.
    result = ResultOf(context, slot);
    MatchStatsReport::TracePlayerInfo(slot, result);
    // The entry is added before the statistics are checked, so a human is named in the record even
    // if none exist. The result is then the still-playing fallback.
    record.entries.push_back({slot.userId, result, static_cast<uint8_t>(slot.team), slot.raceId,
                              static_cast<uint32_t>(slot.playerId)});
    if (!hasStatistics)
    {
        dbTracef("%s, nothing to report as statLogging->GetStats returns NULL!", report);
    }
    // False without statistics tells the caller to leave out rank points and the search for the
    // local slot, not that the entry was dropped.
    return hasStatistics;
}

// The local player's ranked statistics of the size after the match (games, wins, losses,
// streak, the match's counts and, for the team sizes, the leaderboards), written to the online
// service from its statistics as they stood before the match: the match's pending result is
// counted and then reported. Without those statistics or the player's match entry nothing is
// written; a refused write is traced by the statistics writer and leaves the report.
void ReportLocalRankedStatistics(MatchStatsReport::Context& context, const Slot& slot,
                                 int32_t gameSize, bool mvp)
{
    StatLogging& logging = *context.logging;
    const PlayerStatsEntry* entry = logging.FindPlayerEntry(static_cast<uint32_t>(slot.playerId));
    PvpStatsRecord before;
    // The entry is tested first, so the stored statistics are not asked for when the player has no
    // entry. What is read here must be the state before the match, because both writes below build
    // on it.
    if (entry == nullptr || !logging.GetPVPPlayerStats(slot.userId, gameSize, slot.raceId, before))
    {
        dbTracef("ReportMatchStatsForPVP - no statistics of the local player to report");
        return;
    }
    // The standing already holds the points and display rating after the match, because the caller
    // moves the updated standings into the context before calling.
    const MatchStatsReport::Standing& standing = StandingOf(context, slot);
    StatLogging::PvpPlayerRecord player;
    player.name = slot.name;
    player.heroSlot = slot.heroIndex;
    player.raceId = slot.raceId;
    player.userId = slot.userId;
    player.matchSlot = slot.setupPosition;
    player.experience = standing.rankPoints;
    // The limit keeps a value above INT32_MAX from turning negative when it is made signed.
    player.displayRating =
        static_cast<int32_t>(std::min<uint32_t>(RatingValue(standing.displayRating), INT32_MAX));
    // The order matters: the pending result is stored first, and a failed write skips the report
    // through the short circuit. Either failure is only traced, because the match service has the
    // result by now.
    if (logging.SetPVPLocalPlayerStats(player, gameSize, before) == StatLogging::kWriteFailed ||
        !logging.ReportPVPResult(player, *entry, gameSize, ResultOf(context, slot), mvp,
                                 context.endReason))
    {
        dbTracef("ReportMatchStatsForPVP - the local player's ranked statistics were refused");
    }
}
}  // namespace

namespace MatchStatsReport
{
int32_t GetBastionHeroIndex(const GameInfo::PlayerInfo& player)
{
    // The hero's row is looked up by its loadout; a loadout that matches none gives a negative
    // row, and the slot's own hero index is used instead.
    const int32_t row = FindBastionHeroRow(BastionTuning::FromBlueprints(), player.heroLoadout);
    return row >= 0 ? row : player.heroIndex;
}

void TracePlayerInfo(const GameInfo::PlayerInfo& player, int32_t result)
{
    // The 64-bit user id is printed as its upper and lower halves.
    dbTracef("PlayerInfo - SimID:%u, raceID:%d, teamID:%d, uid:%u:%u, result:%d:%s",
             static_cast<unsigned>(player.playerId), static_cast<int>(player.raceId),
             static_cast<int>(player.team), static_cast<unsigned>(player.userId >> 32),
             static_cast<unsigned>(player.userId & 0xFFFFFFFFu), static_cast<int>(result),
             StatLogging::GetPlayerResultName(result));
}

// Gives the position of a ranked size in the stored statistics, 0 to 4, and -1 for types without
// ranked statistics, such as custom and survival matches.
int32_t GetRankedStatisticsIndex(int32_t reportType)
{
    switch (reportType)
    {
        case MatchResultService::RT_RankedOneAside:
            return 0;
        case MatchResultService::RT_RankedTwoAside:
            return 1;
        case MatchResultService::RT_RankedThreeAside:
            return 2;
        case MatchResultService::RT_FreeForAllSolo:
            return 3;
        case MatchResultService::RT_FreeForAllTeams:
            return 4;
        default:
            return -1;
    }
}

// Passes on the player's figures and adds the two limits from the context, so every caller is held
// to the same shortest match length and highest rank threshold.
int32_t UpdateRankPoints(const Context& context, int32_t points, bool noGain, bool won,
                         int32_t score, int32_t seconds)
{
    return RankPoints::Update(points, noGain, won, score, seconds, context.minimumMatchSeconds,
                              context.highestRankThreshold);
}

// The checks run from the cheapest fact to the match record, and each one that fails returns false
// before anything is written. Only a record with a known report type gets as far as one of the
// three reports.
bool ReportMatchStats(const GameInfo& info, Context& context)
{
    if (context.campaignLoaded)
    {
        dbTracef("ReportMatchStats - Campaign game, nothing to do");
        return false;
    }
    if (!context.networkGame)
    {
        dbTracef("ReportMatchStats - not a network game, nothing to do");
        return false;
    }
    MatchResultService::MatchRecord record;
    // The record decides which report is made, so a service that has none ends the report here;
    // the fields below are read only after this has succeeded.
    if (context.service == nullptr || !context.service->GetMatchRecord(record))
    {
        dbTracef("ReportMatchStats - No matchInfo, nothing to do");
        return false;
    }
    if (record.networkKind == 2)
    {
        return false;
    }
    if (record.networkKind == MatchResultService::kNetworkLocal)
    {
        dbTracef("ReportMatchStats - LAN game, nothing to do");
        return false;
    }
    // A ranked report computes new ratings and points from the players' earlier values; without
    // those it would start from defaults and store wrong results.
    if (info.GetRanked() && !context.rankedStatsRead)
    {
        dbTracef("ReportMatchStats - Failed to read player stats for ranked games. Do not report.");
        return false;
    }
    switch (record.reportType)
    {
        case MatchResultService::RT_Custom:
            // Only a match that is not private counts as public, which decides whether rank points
            // and experience change.
            return ReportMatchStatsForCustom(info, context, !record.isPrivate);
        case MatchResultService::RT_RankedOneAside:
        case MatchResultService::RT_RankedTwoAside:
        case MatchResultService::RT_RankedThreeAside:
        case MatchResultService::RT_FreeForAllSolo:
        case MatchResultService::RT_FreeForAllTeams:
            return ReportMatchStatsForPVP(info, context, record.reportType);
        case MatchResultService::RT_Survival:
            return ReportMatchStatsForBastion(info, context);
        default:
            dbTracef("ReportMatchStats - unknown report type[%d], nothing to do",
                     static_cast<int>(record.reportType));
            return false;
    }
}

// Works out best player, ratings and rank points first, sends the record next and updates the
// local player's counters and stored statistics last. The first two stages write standings only to
// the copy.
bool ReportMatchStatsForPVP(const GameInfo& info, Context& context, int32_t reportType)
{
    constexpr const char* kReport = "ReportMatchStatsForPVP";
    if (!CanReport(kReport, context))
    {
        return false;
    }
    const bool hasStatistics = context.logging->GetInternal() != nullptr;
    const int32_t index = GetRankedStatisticsIndex(reportType);
    // The index is needed for the local player's statistics alone. Without statistics AddEntry
    // returns false for every slot, local stays -1 and the index is not used, so a negative one
    // may pass.
    if (hasStatistics && index < 0)
    {
        return false;
    }
    // The standings change on a copy, kept once the match service took the result: a refused
    // report changes nothing and may be made again.
    Context work = context;
    const int32_t seconds = MatchSeconds(work);
    MatchResultService::ResultRecord record;
    record.matchId = info.GetOnlineId();
    record.seconds = seconds;
    const int32_t bestPlayer = FindBestPlayer(info, work);
    // Ratings of all ranked slots are settled together before the loop, since each new rating
    // depends on the ranks of the whole match.
    UpdatePlayerRatings(info, work, reportType);
    int32_t local = -1;
    for (size_t i = 0; i < info.GetPlayerCount(); ++i)
    {
        const Slot& slot = info.GetPlayer(i);
        int32_t result = 0;
        if (!AddEntry(kReport, slot, work, hasStatistics, record, result))
        {
            continue;
        }
        UpdateSlotRankPoints(work, slot, result, seconds);
        // The first local human becomes the local player; further ones still get their entries and
        // rank points.
        if (slot.kind == GameInfo::LocalHuman && local < 0)
        {
            local = static_cast<int32_t>(i);
        }
    }
    if (!HandOver(kReport, info, work, record))
    {
        return false;
    }
    // From here on the context holds the new standings. The counters below also wait until now, so
    // a refused hand-over has not added to them.
    context.standings = std::move(work.standings);
    if (local >= 0)
    {
        const Slot& slot = info.GetPlayer(static_cast<size_t>(local));
        UpdateLocalAchievements(info, context, slot, local, bestPlayer);
        CountMapTime(info, context, slot, seconds);
        if (!context.logging->WriteRankedResult(slot.userId, index, ResultOf(context, slot)))
        {
            return false;
        }
        ReportLocalRankedStatistics(context, slot, index, local == bestPlayer);
    }
    return true;
}

// Sends a result for any custom match but moves rank points and experience only when the match is
// public and has no computer player. Like the ranked report, it changes the standings on a copy
// until the record is handed over.
bool ReportMatchStatsForCustom(const GameInfo& info, Context& context, bool publicMatch)
{
    constexpr const char* kReport = "ReportMatchStatsForCustom";
    if (!CanReport(kReport, context))
    {
        return false;
    }
    bool noComputers = true;
    // The loop ends at the first computer found, since one is enough to rule out rank points.
    for (size_t i = 0; i < info.GetPlayerCount() && noComputers; ++i)
    {
        if (IsComputer(info.GetPlayer(i)))
        {
            dbTracef(
                "ReportMatchStatsForCustom - found a AI player. playerIndex[%d], "
                "playerType[%d]",
                static_cast<int>(i), static_cast<int>(info.GetPlayer(i).kind));
            noComputers = false;
        }
    }
    dbTracef("ReportMatchStatsForCustom - isPublicMatch[%d], noAIPlayers[%d]", publicMatch ? 1 : 0,
             noComputers ? 1 : 0);
    Context work = context;
    const int32_t seconds = MatchSeconds(work);
    MatchResultService::ResultRecord record;
    record.matchId = info.GetOnlineId();
    record.seconds = seconds;
    const bool hasStatistics = context.logging->GetInternal() != nullptr;
    int32_t local = -1;
    for (size_t i = 0; i < info.GetPlayerCount(); ++i)
    {
        const Slot& slot = info.GetPlayer(i);
        int32_t result = 0;
        if (!AddEntry(kReport, slot, work, hasStatistics, record, result))
        {
            continue;
        }
        if (slot.kind == GameInfo::LocalHuman && local < 0)
        {
            local = static_cast<int32_t>(i);
        }
        // In a private match or one with computers the entries are still sent, while the standings
        // stay as they were.
        if (publicMatch && noComputers)
        {
            UpdateSlotRankPoints(work, slot, result, seconds);
        }
    }
    if (!HandOver(kReport, info, work, record))
    {
        return false;
    }
    context.standings = std::move(work.standings);
    if (local >= 0)
    {
        const Slot& slot = info.GetPlayer(static_cast<size_t>(local));
        // Map time is counted whether the match was public or not; CountMapTime makes its own
        // checks of user, map and opponents.
        CountMapTime(info, context, slot, seconds);
        // The result is stored before the experience below; the two calls share a name but differ
        // in what they take, the outcome here and the player's points there.
        if (publicMatch && noComputers &&
            !context.logging->ReportCustomGameResult(slot.userId, ResultOf(context, slot)))
        {
            return false;
        }
        // The local player's ranking points after the match become its experience with its
        // race (stored and committed; a refused write is traced and leaves the report).
        const auto standing = context.standings.find(slot.userId);
        if (publicMatch && noComputers && standing != context.standings.end())
        {
            StatLogging::CustomGamePlayer player;
            player.userId = slot.userId;
            player.name = slot.name;
            player.raceId = slot.raceId;
            player.experienceAfter = standing->second.rankPoints;
            context.logging->ReportCustomGameResult(player);
        }
    }
    return true;
}

// Ranks every slot with a user id, lets the service compute the new ratings from those ranks, then
// derives the display ratings. A higher rank is better. It writes only to the standings of the
// context it is given, which for a ranked report is the working copy.
void UpdatePlayerRatings(const GameInfo& info, Context& context, int32_t reportType)
{
    const int32_t reportClass = StatLogging::GetReportClass(context.endReason);
    // Returning here leaves the rated flags alone, and GatherSimStats copies ratings only from
    // standings that are rated.
    if (reportClass == 1 || reportClass == 4 || reportClass == 5)
    {
        dbTracef("UpdatePlayerRatings() - skipped. endReason[%d], reportType[%d]",
                 static_cast<int>(context.endReason), static_cast<int>(reportType));
        return;
    }
    // The starting value of 255 stays when no slot holds a local human.
    uint32_t localTeam = 255;
    for (size_t i = 0; i < info.GetPlayerCount(); ++i)
    {
        if (info.GetPlayer(i).kind == GameInfo::LocalHuman)
        {
            localTeam = info.GetPlayer(i).team;
            break;
        }
    }
    const bool byLocalTeam = reportClass == 2 || reportClass == 3;
    // The ranked slots, in slot order.
    std::vector<size_t> ranked;
    for (size_t i = 0; i < info.GetPlayerCount(); ++i)
    {
        const Slot& slot = info.GetPlayer(i);
        // Slots with user id 0 are left out because the standings are keyed by that id, and all
        // such slots would share one.
        if (IsReported(slot) && slot.userId != 0)
        {
            ranked.push_back(i);
        }
    }
    // The ranks run parallel to the list of ranked slots, not to the slots themselves: with slots
    // 0, 2 and 3 ranked, slot 2 has its rank at position 1.
    std::vector<int32_t> ranks(ranked.size(), 0);
    const bool freeForAll = reportType == 5 || reportType == 6;
    if (byLocalTeam || !freeForAll)
    {
        for (size_t r = 0; r < ranked.size(); ++r)
        {
            const Slot& slot = info.GetPlayer(ranked[r]);
            // For report classes 2 and 3 the local team gets rank 0 and all others 1, whatever the
            // tallies say. Otherwise winners get 1 and everyone else 0.
            ranks[r] = byLocalTeam ? (slot.team != localTeam ? 1 : 0)
                                   : (ResultOf(context, slot) == StatLogging::PS_WON ? 1 : 0);
        }
    }
    else
    {
        // By score, lowest first; equal scores share a rank; the winners come after all.
        std::vector<size_t> order(ranked.size());
        for (size_t r = 0; r < order.size(); ++r)
        {
            order[r] = r;
        }
        // Sorts positions rather than slots, so the ranks can be written back through them. Scores
        // 300, 100, 300, 200 give the order 1, 3, 0, 2 and the ranks 2, 0, 2, 1.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b)
                         {
                             return ScoreOf(context, info.GetPlayer(ranked[a])) <
                                    ScoreOf(context, info.GetPlayer(ranked[b]));
                         });
        int32_t rank = 0;
        for (size_t n = 0; n < order.size(); ++n)
        {
            // The first element has no predecessor, hence the test on n. The rank rises by one per
            // distinct score, so shared ranks leave no gaps.
            if (n > 0 && ScoreOf(context, info.GetPlayer(ranked[order[n]])) >
                             ScoreOf(context, info.GetPlayer(ranked[order[n - 1]])))
            {
                ++rank;
            }
            ranks[order[n]] = rank;
        }
        for (size_t r = 0; r < ranked.size(); ++r)
        {
            if (ResultOf(context, info.GetPlayer(ranked[r])) == StatLogging::PS_WON)
            {
                // After the loop above, rank holds the highest rank given by score. One more puts
                // a winner above everybody, even with a low score, and several winners share that
                // place.
                ranks[r] = rank + 1;
            }
        }
    }
    if (context.service == nullptr || ranked.empty())
    {
        return;
    }
    std::vector<MatchResultService::RatingEntry> entries;
    for (size_t r = 0; r < ranked.size(); ++r)
    {
        const Slot& slot = info.GetPlayer(ranked[r]);
        // The old rating goes in and newRating starts at 0. The results are read back by position
        // below, so the list must keep its order and length through the service's call.
        entries.push_back({slot.userId, ranks[r], static_cast<uint8_t>(slot.team),
                           StandingOf(context, slot).rating, 0.0f});
    }
    context.service->UpdateRatings(entries);
    for (size_t r = 0; r < ranked.size(); ++r)
    {
        const Slot& slot = info.GetPlayer(ranked[r]);
        Standing& standing = StandingOf(context, slot);
        // The old rating is kept beside the result, because the display rating below and the
        // simulation report need both.
        standing.ratingResult = entries[r].newRating;
        standing.rated = true;
        const float weight = context.service->GetTeamWeight(static_cast<uint8_t>(slot.team), 0.5f);
        DisplayRatingInput ratings;
        ratings.oldRating = RatingValue(standing.rating);
        ratings.newRating = RatingValue(standing.ratingResult);
        ratings.oldDisplayRating = RatingValue(standing.displayRating);
        // Starting from the old value keeps the display rating if the call below does not change
        // it.
        ratings.newDisplayRating = ratings.oldDisplayRating;
        ratings.reliability = standing.reliability;
        ratings.reliabilityCopy = standing.reliability;
        UpdatePlayerDisplayRating(context.ratingParameters, ratings, ResultOf(context, slot),
                                  weight);
        // The rating comes back as whole points, so a display rating of 1520.7 is stored as 1520
        // even when the match does not change it.
        standing.displayRating = static_cast<float>(ratings.newDisplayRating);
    }
}

void GrantBastionAchievements(const GameInfo& info, const Context& context,
                              const GameInfo::PlayerInfo& player, const PlayerStatsEntry& entry,
                              int32_t heroLevel)
{
    // Achievements go to the signed-in user only, so another player's slot earns nothing here.
    if (context.achievements == nullptr || !context.localUser ||
        *context.localUser != player.userId)
    {
        return;
    }
    ModAchievement& achievements = *context.achievements;
    for (const ScoreAchievement& row : kScoreAchievements)
    {
        // Each threshold that is reached counts, not just the highest: a score of 2600000 adds to
        // 50, 51 and 52. Meeting a threshold exactly is enough.
        if (row.threshold <= entry.bastionScore)
        {
            achievements.AddProgress(row.achievement, 1);
        }
    }
    // The limit itself does not count, so level 20 is the first that does.
    if (heroLevel > kMaxLevelAbove)
    {
        achievements.AddProgress(kMaxLevelAchievement, 1);
    }
    const std::string scenario = info.GetScenarioInfo().GetFileName();
    // Stays -1 for a scenario that is not a survival map, which rules out the achievements tied to
    // a map.
    int32_t map = -1;
    for (size_t i = 0; i < std::size(StatLogging::kBastionMaps); ++i)
    {
        if (base::EqualsNoCase(scenario, StatLogging::kBastionMaps[i]))
        {
            map = static_cast<int32_t>(i);
        }
    }
    if (entry.finalWaveCompleted && map >= 0)
    {
        achievements.AddProgress(kFinalWaveAchievements[map], 1);
    }
    const auto isRace = [&player](FactionRaceIds::Faction faction)
    {
        const uint8_t race = FactionRaceIds::Get(faction);
        // A faction that could not be resolved gives kNoRace; without the first test it would
        // match a slot that holds the same marker as its race.
        return race != FactionRaceIds::kNoRace && player.raceId == race;
    };
    // Wave 17 is the first that counts, and only on the first survival map with this one race.
    if (entry.bastionWave > kLongSurvivalAbove && isRace(FactionRaceIds::kNethraxOrdovars) &&
        map == 0)
    {
        achievements.AddProgress(kLongSurvivalAchievement, 1);
    }
    for (const KillAchievements& row : kKillAchievements)
    {
        if (!isRace(row.faction))
        {
            continue;
        }
        // The match's kills are added to the running total, while the second achievement below is
        // set to them, since it measures a single match.
        achievements.AddProgressByIndex(row.total, entry.kills, ModAchievement::kAnySession);
        if (row.inMatch >= 0)
        {
            achievements.SetProgressByIndex(row.inMatch, entry.kills, ModAchievement::kAnySession);
        }
    }
}

// Picks the match the survival report is made for. With an online match, or without a network
// manager, the report runs as it is; otherwise a local description is put in place while it runs.
bool ReportSurvivalMatch(const GameInfo& info, Context& context)
{
    Net::NetworkManagerInternal* network = Net::NetworkManagerInternal::Get();
    Net::MatchInfo online;
    if (network == nullptr || network->GetMatchInterface()->GetMatchInfo(online))
    {
        return ReportMatchStatsForBastion(info, context);
    }
    // The match in use comes back afterwards.
    Net::MatchInterface* previous = network->GetMatchInterface();
    LocalSurvivalMatch local(info);
    network->SetMatchInterface(&local);
    const bool reported = ReportMatchStatsForBastion(info, context);
    // The manager was given the address of an object on this stack, so the earlier interface must
    // be back before the function returns.
    network->SetMatchInterface(previous);
    return reported;
}

// Unlike the other two reports it needs no signed-in user; only the achievements ask for one. The
// local hero is booked inside the slot loop and the record is sent last, so a refused record can
// be tried again without booking the hero twice.
bool ReportMatchStatsForBastion(const GameInfo& info, Context& context)
{
    constexpr const char* kReport = "ReportMatchStatsForBastion";
    if (context.logging == nullptr)
    {
        dbTracef("%s - unable to report, no statLogging", kReport);
        return false;
    }
    // Machines whose survival data differ would report results of different games.
    if (context.bastionDataCrc != 0 && context.bastionDataCrc != context.advertisedContentCrc)
    {
        dbTracef("Largest recieved is now 42");
        return false;
    }
    MatchResultService::ResultRecord record;
    record.matchId = info.GetOnlineId();
    record.seconds = MatchSeconds(context);
    for (size_t i = 0; i < info.GetPlayerCount(); ++i)
    {
        const Slot& slot = info.GetPlayer(i);
        if (!IsReported(slot))
        {
            continue;
        }
        if (IsComputer(slot))
        {
            dbTracef("%s - SimID:%u, raceID:%d, teamID:%d, uid:%llx, AI player, ignoring", kReport,
                     static_cast<unsigned>(slot.playerId), static_cast<int>(slot.raceId),
                     static_cast<int>(slot.team), static_cast<unsigned long long>(slot.userId));
            continue;
        }
        // Surviving together, every human won.
        TracePlayerInfo(slot, StatLogging::PS_WON);
        // Remote humans get their entry as well; the checks that follow keep the hero and
        // achievements to the local human.
        record.entries.push_back({slot.userId, StatLogging::PS_WON, static_cast<uint8_t>(slot.team),
                                  slot.raceId, static_cast<uint32_t>(slot.playerId)});
        if (context.logging->GetInternal() == nullptr)
        {
            dbTracef("%s, nothing to report! as statLogging->GetStats returns NULL!", kReport);
            continue;
        }
        if (slot.kind != GameInfo::LocalHuman)
        {
            continue;
        }
        const PlayerStatsEntry* entry =
            context.logging->FindPlayerEntry(static_cast<uint32_t>(slot.playerId));
        if (entry == nullptr)
        {
            dbTracef("%s - SimID:%u has no statistics entry, nothing to report", kReport,
                     static_cast<unsigned>(slot.playerId));
            continue;
        }
        // The outcome is empty until the first attempt and stays in the context afterwards. A
        // repeated report therefore neither grants the achievements again nor writes the hero's
        // result again.
        if (!context.bastionHeroOutcome)
        {
            // Without a lookup function a default hero is used. The slot's index is passed, which
            // is how FindBastionHero selects the state's hero record.
            const BastionHero hero =
                context.findBastionHero ? context.findBastionHero(i) : BastionHero{};
            GrantBastionAchievements(info, context, slot, *entry, hero.level);
            context.bastionHeroOutcome = context.logging->ReportBastionResult(
                {slot.name, GetBastionHeroIndex(slot)}, *entry, hero.experience, hero.prestigeLevel,
                context.endReason);
        }
        else
        {
            dbTracef("%s - the hero of SimID:%u was reported already", kReport,
                     static_cast<unsigned>(slot.playerId));
        }
        // An earlier refusal is kept too, so a later call with the same context stops here again
        // and does not send the record.
        if (!*context.bastionHeroOutcome)
        {
            return false;
        }
    }
    // A game type outside the multiplayer mask, or a missing service, sends nothing and still
    // counts as reported.
    if ((info.GetGameType() & kMultiplayerTypes) != 0 && context.service != nullptr &&
        !context.service->ReportResult(record))
    {
        dbTracef("%s - the match service refused the result of match %s", kReport,
                 info.GetGuid().c_str());
        return false;
    }
    return true;
}
}  // namespace MatchStatsReport
