#pragma once

// Match statistics logging: the owner of the per-match recorder (StatLoggingInternal) and its
// place in saved games (the folder "STLI", named "StatLoggingInternal"), and the accessors the
// scripts, the HUD and the post-game screens read the recorder through. One logger per
// process; its records are written by the simulation step (one at a time, on whichever thread
// runs it) and read on the main thread between steps or at the match's end.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "game/gamemod/contentmanagement/statlogginginternal.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "shared/network/core/leaderboardinterface.h"
#include "shared/network/core/listener.h"

class ContentManager;
class World;

namespace Net
{
class AccountInterface;
}

namespace fs
{
class Chunky;
}

// ---- Stat logging service: the local player's online statistics ----

// The ranked statistics of one player for one game size and one race.
struct PvpStatsRecord
{
    int32_t gamesPlayed = 0;
    int32_t eloRating = 0;
    int32_t eloDisplayRating = 0;
    float eloReliability = 0.0f;
    float pendingRatingChanges = 0.0f;
    float matchRatingChange = 0.0f;  // the change for losing the match being played; not stored
    int32_t eloHighestDisplayRating = 0;
    int32_t wins = 0;
    int32_t losses = 0;
    int32_t streak = 0;  // positive: wins in a row; negative: losses in a row
    int32_t mvpAwards = 0;
    int32_t disconnects = 0;
    int32_t rageQuits = 0;
    int32_t heroesKilled = 0;
    int32_t unitsKilled = 0;
    int32_t heroesLost = 0;
    int32_t unitsProduced = 0;
    int32_t matesRevived = 0;
    int32_t structuresBuilt = 0;
    int32_t pointsLost = 0;
    int32_t pointsSeized = 0;
    int32_t wargearPurchased = 0;
    int32_t restPointsUpdateTime = 0;
    int32_t restPoints = 0;
    // The race part
    int32_t pvpExperience = 0;
    int32_t raceWins = 0;
    int32_t raceLosses = 0;
    int32_t heroAPicks = 0;
    int32_t heroBPicks = 0;
    int32_t heroCPicks = 0;
    int32_t pendingResults = 0;
};

// The survival-mode statistics of one player and one hero.
struct BastionStatsRecord
{
    int32_t favoriteHero = 0;
    int32_t highestExperience = 0;
    int32_t highestLevel = 0;
    // The hero part
    int32_t gamesPlayed = 0;
    int32_t highestScore = 0;
    int32_t highestWave = 0;
    int32_t mostKills = 0;
    int32_t mostRevivals = 0;
    int32_t totalDeaths = 0;
    int32_t totalKills = 0;
    int32_t totalRevivals = 0;
    float averageWave = 0.0f;
    int32_t experience = 0;
    int32_t prestigeLevel = 0;
};

// The progress of one legacy progress file: experience by faction race id, in the current
// scale.
struct LegacyProgress
{
    std::vector<std::pair<uint8_t, uint32_t>> experience;  // (race id, experience)
};

// ---- end of the stat logging service's records ----

// The process-wide statistics object: the match statistics of the running match and the
// service through which the local player's online statistics and leaderboards are read and
// written (main thread).
class StatLogging : public Net::LeaderboardListener, public Net::AccountListener
{
public:
    static constexpr uint32_t kInternalVersion = StatLoggingInternal::kVersion;
    static constexpr const char* kInternalName = "StatLoggingInternal";

    // The final states of a player.
    enum PlayerResult : int32_t
    {
        PS_DISCONNECTED = 0,
        PS_ABORTED = 1,
        PS_OUTOFSYNC = 2,
        PS_KILLED = 3,
        PS_KICKED = 4,
        PS_WON = 5,
        PS_PLAYING = 6,
        PS_CONCEDED = 7,
    };
    // "PS_DISCONNECTED" ... "PS_CONCEDED"; "unknown" for any other value.
    static const char* GetPlayerResultName(int32_t result);

    static StatLogging& Instance();

    // The per-match recorder: made at the match start when there is none, dropped at the
    // match's reset.
    void StartMatch();
    void Reset();
    const StatLoggingInternal* GetInternal() const { return m_internal.get(); }
    StatLoggingInternal* GetInternal() { return m_internal.get(); }

    // Listens to the match's game events (deaths, productions, wargear drops) until Reset or
    // DetachEvents; a second attach moves the listener.
    void AttachEvents(GameEventSys& events);
    void DetachEvents();

    // The results the match's end reports: a ranked result for a statistics index (0 to 4)
    // and a custom game's result, kept by the recorder; false without a recorder or for an
    // index out of range.
    struct WrittenResult
    {
        uint64_t userId = 0;
        int32_t statisticsIndex = -1;  // -1: a custom game's result
        int32_t result = PS_PLAYING;
    };
    bool WriteRankedResult(uint64_t userId, int32_t statisticsIndex, int32_t result);
    bool ReportCustomGameResult(uint64_t userId, int32_t result);
    const std::vector<WrittenResult>& GetWrittenResults() const { return m_written; }

    // ---- Match statistics ----
    // The world starts simulating: makes the recorder when there is none and starts it (a
    // fresh start creates the players' entries; a restored game only attaches).
    void StartMatchStatistics(World& world, bool freshStart);
    // After each step of the world; nothing without a recorder.
    void UpdateMatchStatistics(const World& world);
    // The world's game-over path.
    void OnGameOver(const World& world);
    // Recording stops (game events are no longer counted; the observers still run).
    void StopMatchStatistics();
    void SaveMatchStatistics(fs::Chunky& chunky) const;
    void LoadMatchStatistics(fs::Chunky& chunky) { LoadInternal(chunky); }
    bool HasMatchStatistics() const { return m_internal != nullptr; }

    // The entry of a player (derived scores recomputed); null without a recorder or entry.
    const PlayerStatsEntry* FindPlayerEntry(uint32_t playerId) const;
    int32_t GetPlayerCount() const;
    // The id of entry i; 0 when i is out of range.
    uint32_t GetPlayerIDAt(int32_t index) const;
    // The match's seconds; -1 (total duration) or 0 (elapsed) without a recorder.
    int32_t GetTotalDuration() const;
    int32_t GetElapsedSeconds() const;
    // Per player; 0 for a player without entry.
    int32_t GetKillsTotal(uint32_t playerId) const;
    int32_t GetEntitiesKilled(uint32_t playerId) const { return GetKillsTotal(playerId); }
    int32_t GetSoldiersKilled(uint32_t playerId) const;
    int32_t GetVehiclesKilled(uint32_t playerId) const;
    int32_t GetStructuresKilled(uint32_t playerId) const;
    int32_t GetInfantryLost(uint32_t playerId) const;
    int32_t GetVehiclesLost(uint32_t playerId) const;
    int32_t GetBuildingsLost(uint32_t playerId) const;
    int32_t GetTotalSquadsLost(uint32_t playerId) const;
    int32_t GetInfantryProduced(uint32_t playerId) const;
    int32_t GetVehiclesProduced(uint32_t playerId) const;
    int32_t GetHeroEntity(uint32_t playerId) const;
    ResourceAmount GetResGathered(uint32_t playerId) const;
    ResourceAmount GetResSpent(uint32_t playerId) const;
    // The kills of the player's squads of a squad blueprint (by its index among the squad
    // blueprints); 0 when the index names no blueprint.
    int32_t GetUnitTotalKills(uint32_t playerId, uint32_t squadBlueprintIndex) const;
    int32_t GetUnitVehicleKills(uint32_t playerId, uint32_t squadBlueprintIndex) const;
    int32_t GetUnitStructureKills(uint32_t playerId, uint32_t squadBlueprintIndex) const;
    int32_t GetUnitSoldierKills(uint32_t playerId, uint32_t squadBlueprintIndex) const;
    // Entries of human players.
    int32_t CountHumanPlayers() const;
    // The post-game screens' result code of a player; 1 without a recorder.
    int32_t GetPlayerResult(uint32_t playerId) const;
    // The frame dump's file name, "GameStats-<name>-<seconds, five digits>"; nothing is
    // written.
    std::string DumpFramesToDisk(const std::string& name) const;

    static void SaveInternal(const StatLoggingInternal& internal, fs::Chunky& chunky);
    // Replaces the recorder with a new one, which loads the saved statistics when STLI is the
    // next chunk; otherwise traces that nothing was saved and keeps the fresh recorder.
    // Throws on a damaged folder, leaving the current recorder as it was.
    void LoadInternal(fs::Chunky& chunky);

    // ---- Stat logging service (statloggingservice*.cpp) ----
    // Statistics are written one by one and committed with one store; every write and refusal
    // is traced and an operation stops at its first refusal. Statistic names are built into a
    // buffer of kStatNameSize characters; a name that would not fit fails the read or write.
    static constexpr size_t kStatNameSize = 128;
    using StatName = std::array<char, kStatNameSize>;
    static constexpr int32_t kGameSizeCount = 5;  // 1v1, 2v2, 3v3, FFA solo, FFA team
    static constexpr int32_t kHeroCount = 7;
    static constexpr uint8_t kNoRaceId = 255;  // reads and writes as "temp00"
    static constexpr uint8_t kRandomRaceId = 254;
    static constexpr uint8_t kNoRatingId = 255;
    static constexpr int32_t kVersionUnread = 0x7FFFFFFF;

    // The ranked statistics by name, in the order they are read.
    enum PvpStat : int32_t
    {
        kPvpGamesPlayed = 0,
        kPvpEloRating,
        kPvpEloReliability,
        kPvpPendingEloRatingChanges,
        kPvpEloDisplayRating,
        kPvpEloHighestDisplayRating,
        kPvpWins,
        kPvpLosses,
        kPvpStreak,
        kPvpMvpAwards,
        kPvpDisconnects,
        kPvpRageQuit,
        kPvpHeroesKilled,
        kPvpUnitsKilled,
        kPvpHeroesLost,
        kPvpUnitsProduced,
        kPvpMatesRevived,
        kPvpStructuresBuilt,
        kPvpPointsLost,
        kPvpPointsSeized,
        kPvpWargearPurchased,
        kPvpFavoriteRace,
        kPvpRestPointsUpdateTime,
        kPvpRestPoints,
        kPvpExperience,  // "PvP_Exp_" + race, of no size
        kPvpRaceWins,
        kPvpRaceLosses,
        kPvpHeroA,
        kPvpHeroB,
        kPvpHeroC,
        kPvpPendingResults,
        kPvpStatCount,
    };
    // The survival-mode statistics of a hero, in the order they are read.
    enum BastionHeroStat : int32_t
    {
        kHeroGamesPlayed = 0,
        kHeroHighestScore,
        kHeroHighestWave,
        kHeroMostKills,
        kHeroMostRevivals,
        kHeroTotalDeaths,
        kHeroTotalKills,
        kHeroTotalRevivals,
        kHeroExp,
        kHeroPrestigeLevel,
        kHeroAvgWave,  // float
        kHeroStatCount,
    };

    // Lifecycle: registered as leaderboard and account listener; asks for the player's
    // statistics at once when signed in.
    StatLogging();
    ~StatLogging() override;
    StatLogging(const StatLogging&) = delete;
    StatLogging& operator=(const StatLogging&) = delete;

    // The content catalog read for the statistics version and the rest-bonus start date (not
    // owned; null: version 0 and no start date).
    void SetContentManager(const ContentManager* content) { m_content = content; }

    // Names: the rating id of a game size (255 for others), the race part of a name ("temp00"
    // for the reserved race id), the statistic names and the leaderboard names.
    static uint8_t GetRatingId(int32_t gameSize);
    static std::string GetRaceStatName(uint8_t raceId);
    static bool BuildPvpStatName(int32_t gameSize, int32_t stat, uint8_t raceId, StatName& out);
    static bool BuildBastionHeroStatName(int32_t heroIndex, int32_t stat, StatName& out);
    static bool GetBastionLeaderboardName(int32_t index, std::string& out);
    // kind 0 "TrueSkill_", 1 "Winning_Streak_", 2 "Wins_"; false while the version is unread.
    bool GetPVPLeaderboardName(int32_t gameSize, int32_t kind, std::string& out) const;

    // Sign-in: one request for the player's statistics; the answer applies pending results,
    // rest points and a version reset.
    void RequestPlayerStats();
    void OnLeaderboardEvent(const Net::LeaderboardEvent& event) override;
    void OnAccountEvent(const Net::AccountEvent& event) override;
    bool HasPendingRequests() const { return !pendingRequests.empty(); }

    // Reads of a user's statistics (after they have arrived); false at the first name that
    // cannot be read, the output keeping what was read before.
    bool GetPVPPlayerStats(uint64_t userId, int32_t gameSize, uint8_t raceId,
                           PvpStatsRecord& out) const;
    // The race part of the record only.
    bool GetPVPRaceStats(uint64_t userId, int32_t gameSize, uint8_t raceId,
                         PvpStatsRecord& out) const;
    bool GetBastionStats(uint64_t userId, int32_t heroIndex, BastionStatsRecord& out) const;
    // The hero part of the record only.
    bool GetBastionHeroStats(uint64_t userId, int32_t heroIndex, BastionStatsRecord& out) const;
    // Clears the kept survival-mode record and fills it for the player and hero.
    bool LoadBastionStats(uint64_t userId, int32_t heroIndex);
    bool GetLastUpdatedTime(uint64_t userId, int32_t& out) const;
    // The signed-in player's "PvP_Exp_" of the race; 0 without a local user and for the
    // reserved and random race ids.
    int32_t GetLocalPvpExperience(uint8_t raceId) const;
    // 0, 1 or 2: the hero picked most with the race over all sizes.
    int32_t GetFavoriteHeroSlot(uint64_t userId, uint8_t raceId) const;
    // The race with most games in a size (all sizes for the overall one), the current race
    // counting one more; 255 when there are no races.
    uint8_t GetFavoriteRace(uint64_t userId, int32_t gameSize, uint8_t currentRaceId) const;
    uint8_t GetOverallFavoriteRace(uint64_t userId, uint8_t currentRaceId) const;

    // Writes of the local player's statistics.
    bool SetLastUpdatedTime();
    // SetLastUpdatedTime, then the store; its query id (Net::kNoQuery without a service).
    Net::QueryId CommitStats();
    bool UpdateCampaignCompletionStat(int32_t difficulty, uint8_t raceId);
    // A custom game's player: "PvP_Exp_" of the race = the experience after the match.
    struct CustomGamePlayer
    {
        uint64_t userId = 0;
        std::u16string name;
        uint8_t raceId = kNoRaceId;
        int32_t experienceAfter = 0;
    };
    bool ReportCustomGameResult(const CustomGamePlayer& player);
    // The stat-version reset: true when it wrote the reset (the caller commits).
    bool CheckIfPVPStatsResetRequired();
    // Grants the rest points due since the last update in every size; true when any size
    // was updated.
    bool UpdateRestPoints(uint64_t userId);

    // Legacy progress files of remote storage.
    static constexpr const char16_t* kLegacyFile00 = u"steamdata00.dat";
    static constexpr const char16_t* kLegacyFile03 = u"steamdata03.dat";
    static constexpr size_t kLegacyFile00Size = 36;
    static constexpr size_t kLegacyFile03Size = 40;
    // The bytes of a file as read; false unless exactly its size, its CRC, format 1 and the
    // user's id. The values of "steamdata00.dat" are converted by the tables below.
    bool ReadLegacyFile00(std::span<const uint8_t> bytes, uint64_t userId,
                          LegacyProgress& out) const;
    static bool ReadLegacyFile03(std::span<const uint8_t> bytes, uint64_t userId,
                                 LegacyProgress& out);
    // Old-scale experience to the current scale through the two cumulative level tables (one
    // value per level from 1); with no old table the value is kept.
    static uint32_t ConvertLegacyExperience(uint32_t value, std::span<const uint32_t> oldTable,
                                            std::span<const uint32_t> newTable);
    void SetLegacyExperienceTables(std::vector<uint32_t> oldTable, std::vector<uint32_t> newTable);
    bool HasLegacyProgress() const;
    // Writes every larger value; true when anything was written (the caller commits).
    bool ImportLegacyProgress();
    bool DeleteLegacyProgressFile();

    int32_t GetPVPStatVersion() const { return pvpStatVersion; }
    bool IsStatsRequested() const { return statsRequested; }
    const PvpStatsRecord& GetPVPRecord() const { return pvp; }
    PvpStatsRecord& GetPVPRecord() { return pvp; }
    const BastionStatsRecord& GetBastionRecord() const { return bastion; }

    // The services; null when there is no network manager or it has none.
    static Net::LeaderboardInterface* GetLeaderboard();
    static Net::AccountInterface* GetAccount();

    // Reads and writes of one statistic of the service (false without a service or for an
    // empty name).
    static bool ReadStat(uint64_t userId, const StatName& name, int32_t& out);
    static bool ReadStat(uint64_t userId, const StatName& name, float& out);
    static bool WriteStat(const StatName& name, int32_t value);
    static bool WriteStat(const StatName& name, float value);
    // A fixed name into the buffer; false when it would not fit.
    static bool CopyStatName(std::string_view name, StatName& out);
    // ---- end of the stat logging service ----

    // ---- Ranked results and ratings (statloggingranked.cpp) ----
    // What a ranked match's end reports, by the end reason the session saved.
    enum ReportType : int32_t
    {
        REPORT_FULL = 0,
        REPORT_DISSCONNECT = 1,
        REPORT_LOSS_AND_DISCONNECT = 2,
        REPORT_LOSS_AND_RAGEQUIT = 3,
        REPORT_NOTHING_BUT_LEAVE_PENDING_RESULTS = 4,
        REPORT_NOTHING_AND_CLEAR_PENDING_RESULTS = 5,
    };
    // The report type of a match's end reason: 3 -> 3; 4, 17, 18 -> 4; 6, 14 -> 2; 7, 10,
    // 20 -> 1; 19 -> 5; others 0.
    static int32_t GetReportClass(int32_t endReason);
    // The streak after a match: a win follows losses with 1, a loss follows wins with -1.
    static int32_t NextStreak(int32_t streak, bool won);

    // The local player of a ranked match, as its match description and the rating update
    // after the match give it.
    struct PvpPlayerRecord
    {
        std::u16string name;   // for traces
        int32_t heroSlot = 0;  // 0, 1 or 2
        uint8_t raceId = kNoRaceId;
        uint64_t userId = 0;
        int32_t matchSlot = -1;     // the slot by which the match service knows the player
        int32_t experience = 0;     // ranked experience after the match
        int32_t displayRating = 0;  // after the match
        bool restPointsUsed = false;
        int32_t restPointsLeft = 0;
    };
    static constexpr uint64_t kWriteFailed = 0xFFFFFFFFu;
    // The match starts: the record read before it counts one pending result and the rating
    // change for losing, both written and committed; the store's query id, kWriteFailed when
    // a write failed.
    uint64_t SetPVPLocalPlayerStats(const PvpPlayerRecord& player, int32_t gameSize,
                                    const PvpStatsRecord& record);
    // The match ended (`result` 5: won) with the end reason the session saved: the
    // statistics report and, for game sizes 0 to 2, the leaderboards. False when anything
    // failed; a report stops at its first refusal and leaves the stored pending result for the
    // next sign-in.
    bool ReportPVPResult(const PvpPlayerRecord& player, const PlayerStatsEntry& entry,
                         int32_t gameSize, int32_t result, bool mvp, int32_t endReason);
    bool ReportPVPStats(const PvpPlayerRecord& player, const PlayerStatsEntry& entry,
                        int32_t gameSize, int32_t result, bool mvp, int32_t endReason);
    bool ReportPVPLeaderboards(const PvpPlayerRecord& player, int32_t gameSize, int32_t result,
                               int32_t endReason);
    // Used by the sign-in pass: true when they wrote something. The pending rating change
    // uses the content catalog's rating parameters.
    bool ApplyPendingRatingChages(int32_t gameSize, PvpStatsRecord& record);
    bool ApplyPendingGameStats(PvpStatsRecord& record, int32_t gameSize, uint8_t raceId);
    void ProcessPendingLeaderboards(int32_t gameSize, uint64_t userId,
                                    const PvpStatsRecord& record);
    // ---- end of ranked results ----

    // ---- Survival-mode results (statloggingbastion.cpp) ----
    // The local player of a survival match, as its match description gives it.
    struct BastionPlayerRecord
    {
        std::u16string name;     // for traces
        int32_t heroIndex = -1;  // 0 to 6: the hero of the per-hero statistic names
    };
    // The survival leaderboards of the maps "Survive01" and "Survive02" (any case).
    static constexpr const char* kBastionMaps[] = {"Survive01", "Survive02"};
    // After a survival match, with the hero's experience and prestige level after it: the
    // hero's statistics (over the record LoadBastionStats read before the match), then the
    // score and the wave leaderboard of the map played. False at the first step that fails;
    // what was written before stays. The end reasons 3, 7 and 10 report nothing and succeed.
    bool ReportBastionResult(const BastionPlayerRecord& player, const PlayerStatsEntry& entry,
                             float experience, int32_t prestigeLevel, int32_t endReason);
    bool ReportBastionStats(const BastionPlayerRecord& player, const PlayerStatsEntry& entry,
                            float experience, int32_t prestigeLevel);
    // The map is that of the match service's current match; none, or another map, fails.
    bool ReportBastionHighestScore(const BastionPlayerRecord& player, const PlayerStatsEntry& entry,
                                   float experience, int32_t prestigeLevel);
    // Ranked by the wave, then by the shorter match (GetBastionWaveRating).
    bool ReportBastionHighestWave(const BastionPlayerRecord& player, const PlayerStatsEntry& entry,
                                  float experience, int32_t prestigeLevel);
    // The wave in the bits from 25 up, below it the seconds short of 0x1FFFFFF (0 for a match
    // longer than that).
    static int32_t GetBastionWaveRating(int32_t wave, int32_t seconds);
    // ---- end of survival-mode results ----

private:
    // Sign-in pass: pending results of every size and race; true when anything was written.
    bool ApplyPendingResults(uint64_t userId);
    bool IsOwnQuery(std::vector<Net::QueryId>& list, Net::QueryId id);
    // The signed-in user's id; false (nothing traced) when there is none.
    static bool GetLocalUserId(uint64_t& userId);
    uint32_t GetTargetVersion() const;
    // Turns the game events into the recorder's records.
    class EventListener final : public GameEventSys::Listener
    {
    public:
        explicit EventListener(StatLogging& logging) : m_logging(logging) {}
        void OnGameEvent(const GameEventSys::Event& event) override;

    private:
        StatLogging& m_logging;
    };

    std::unique_ptr<StatLoggingInternal> m_internal;
    EventListener m_listener{*this};
    GameEventSys* m_events = nullptr;  // the event system listened to
    std::vector<WrittenResult> m_written;

    // Stat logging service
    PvpStatsRecord pvp;
    BastionStatsRecord bastion;
    std::vector<Net::QueryId> pendingRequests;  // the service's own upkeep
    std::vector<Net::QueryId> reportRequests;   // stores and uploads of the match reports
    bool statsRequested = false;
    int32_t pvpStatVersion = kVersionUnread;
    const ContentManager* m_content = nullptr;
    std::vector<uint32_t> m_oldRankExp;
    std::vector<uint32_t> m_newRankExp;
};

// ---- Ranked results and ratings: the display rating (statloggingranked.cpp) ----
namespace Net
{
struct AutomatchTuning;
}
using RatingParameters = Net::AutomatchTuning;

// A player's ratings before and after a rated result; the update fills `newDisplayRating`
// (and may raise `oldDisplayRating` to the old rating) and draws on the bonus pool.
struct DisplayRatingInput
{
    uint32_t oldRating = 0;
    uint32_t newRating = 0;
    uint32_t oldDisplayRating = 0;
    uint32_t newDisplayRating = 0;
    float reliability = 0.0f;  // 1.0 when fully reliable
    float reliabilityCopy = 0.0f;
    uint32_t bonusUsed = 0;
    uint32_t bonusPool = 0;
};

// The shown rating follows the real one: a new player (reliability below 1) is shown below
// it by the unreliable share of the start's distance to the minimum; a reliable one moves by
// the real rating's change from the higher of the old shown and old real rating, with a win
// at the maximum (result kind 5) or a loss at the minimum moving it by the expected score.
// Unset parameters change nothing. The parameters are the content catalog's of the match's
// rating id.
void UpdatePlayerDisplayRating(const RatingParameters& parameters, DisplayRatingInput& input,
                               int32_t resultKind, float expectedScore);
