#pragma once

// The match result a network match reports when it ends: who won, the players' results, their
// new ranking points and ratings, and the local player's achievement counters, handed to the
// match service and the statistics writer. A ranked (PVP) and a custom game report alike,
// the custom one changes ranking points only in a public match without computer players. A
// survival match reports its humans' results, the local player's hero statistics and its
// survival achievements.
//
// Main thread, at the end of a match.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/stats/matchresultservice.h"
#include "game/gamemod/contentmanagement/contentmanager.h"

class ModAchievement;
class StatLogging;
struct PlayerStatsEntry;

namespace MatchStatsReport
{
// The statistics index of a ranked report type: 1 -> 0, 2 -> 1, 3 -> 2, 5 -> 3, 6 -> 4; -1
// for the others.
int32_t GetRankedStatisticsIndex(int32_t reportType);

// What the match knows of a player's standing: read at the match's start, changed by the
// report.
struct Standing
{
    int32_t rankPoints = 0;
    float rating = 0.0f;        // before the match
    float ratingResult = 0.0f;  // after it, once rated
    bool rated = false;
    float displayRating = 0.0f;
    float reliability = 1.0f;  // of the rating, 1.0 when fully reliable
};

// The hero a survival player brought, as its progress stands after the match.
struct BastionHero
{
    int32_t level = 0;
    float experience = 0.0f;
    int32_t prestigeLevel = 0;
};

// What the report reads and changes besides the match description.
struct Context
{
    MatchResultService* service = nullptr;  // null: no match information
    StatLogging* logging = nullptr;         // null: no statistics writer
    ModAchievement* achievements = nullptr;
    bool campaignLoaded = false;
    bool networkGame = false;
    bool rankedStatsRead = false;       // the players' ranked statistics were read at the start
    std::optional<uint64_t> localUser;  // the signed-in local user
    int32_t partyMembers = 0;
    int32_t endCode = 0;
    int32_t endReason = 0;
    int32_t minimumMatchSeconds = 0;  // of the multiplayer tuning
    int32_t highestRankThreshold = 0;
    RatingParameters ratingParameters;       // the content catalog's of the match's report type
    std::map<uint64_t, Standing> standings;  // by user id
    // Survival: the content catalog's survival data checksum (0: not checked) and the one of
    // the compatibility record this machine advertises (none: not advertised); the hero of
    // the player of a slot (by slot index; none: a hero of no progress).
    uint32_t bastionDataCrc = 0;
    std::optional<uint32_t> advertisedContentCrc;
    std::function<BastionHero(size_t slotIndex)> findBastionHero;
    // The outcome of the match's hero report once it was made: a repeated survival report
    // neither grants the achievements nor adds the match to the statistics again.
    std::optional<bool> bastionHeroOutcome;
};

// "PlayerInfo - SimID:..., raceID:..., teamID:..., uid:<high>:<low>, result:<code>:<name>"
void TracePlayerInfo(const GameInfo::PlayerInfo& player, int32_t result);

bool ReportMatchStats(const GameInfo& info, Context& context);
bool ReportMatchStatsForPVP(const GameInfo& info, Context& context, int32_t reportType);
bool ReportMatchStatsForCustom(const GameInfo& info, Context& context, bool publicMatch);
// Every human's result (won) for the match service, which receives it in a multiplayer game
// once no hero report failed; the local human's survival achievements and hero statistics,
// made once per match (a repeat after a refused hand-over only hands the record over).
bool ReportMatchStatsForBastion(const GameInfo& info, Context& context);
// The survival report of the match's end; with no online match, the match description's map
// stands in for the online match's while it runs.
bool ReportSurvivalMatch(const GameInfo& info, Context& context);
// The local user's survival achievements after the match: the score's, the hero level's, the
// final wave's on each map, and the kills of some races' heroes.
void GrantBastionAchievements(const GameInfo& info, const Context& context,
                              const GameInfo::PlayerInfo& player, const PlayerStatsEntry& entry,
                              int32_t heroLevel);
void UpdatePlayerRatings(const GameInfo& info, Context& context, int32_t reportType);
int32_t UpdateRankPoints(const Context& context, int32_t points, bool noGain, bool won,
                         int32_t score, int32_t seconds);
}  // namespace MatchStatsReport
