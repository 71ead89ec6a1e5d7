#pragma once

// Match statistics logging: the per-match recorder of the statistics and its place in saved
// games (the folder "STLI", version 2002, named "StatLoggingInternal"). The recorder keeps its
// per-player entries and tallies, its kill, event and active records, and the deaths,
// productions and wargear drops it hears of from the match's game events; its save holds the
// start tick, the counts, the deaths, the productions and the tallies (blueprints by name), so
// that a resumed match reports the whole match; version 2001 (an empty folder) still loads.
// One logger per process; its records are written by the simulation step (one at a time, on
// whichever thread runs it) and read on the main thread at the match's end.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/math/vector.h"
#include "game/gamemod/contentmanagement/statlogplayerentry.h"
#include "game/gamemod/contentmanagement/statlogrecords.h"
#include "game/gamemod/simulation/events/gameeventsys.h"

class Entity;
class Player;

namespace fs
{
class Chunky;
}

// The statistics of one match.
class StatLoggingInternal
{
public:
    void Save(fs::Chunky& chunky) const;
    // Reads the folder Save wrote; throws the chunk exceptions on a missing or damaged one,
    // leaving the recorder as it was. The kill, event and active records are not saved.
    void Load(fs::Chunky& chunky);

    // Records (statlogginginternal.cpp)
    // Makes the key's record the only active one (appending it when new) and returns it.
    StatLogActiveRecord& MarkActive(uintptr_t key);
    // A kill of the victim by the killer (or by nothing); the blueprint counts only with a
    // killer.
    const StatLogKillRecord& AddKillRecord(const Entity& victim, int32_t value,
                                           const Entity* killer, const PropertyBagGroup* blueprint);
    const StatLogEventRecord& AddEventRecord(const Player& player, const Math::Vector3f& position,
                                             const PropertyBagGroup* blueprint, int32_t value);
    const StatLogDeathRecord& AddDeathRecord(const Entity& victim, const Entity* killer,
                                             int32_t killType, int32_t deathValue);
    const StatLogProductionRecord& AddProductionRecord(uint32_t playerId,
                                                       const PropertyBagGroup* blueprint,
                                                       int32_t builtCounter);
    // Seconds since the log started, from the world's tick.
    float GetElapsedSeconds() const;
    // The tally of a player, made when new; null (find) when the player has none.
    StatLogPlayerTally& TallyOf(uint32_t playerId) { return tallies[playerId]; }
    const StatLogPlayerTally* FindTally(uint32_t playerId) const;

    int32_t currentTime = 0;  // whole seconds, kept up to date by the log
    uint32_t startTick = 0;
    std::vector<StatLogPlayerEntry> players;
    std::vector<StatLogEventRecord> events;
    std::vector<StatLogKillRecord> kills;
    std::vector<StatLogActiveRecord> activeRecords;
    std::vector<StatLogDeathRecord> deaths;
    std::vector<StatLogProductionRecord> productions;
    std::map<uint32_t, StatLogPlayerTally> tallies;  // by simulation player id
    int32_t wargearDrops = 0;
    int32_t humanPlayers = 0;
    int32_t totalPlayers = 0;
    int32_t winStreak = 0;  // of the local player, counted before this match
};

class StatLogging
{
public:
    static constexpr uint32_t kInternalVersion = 2002;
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
    // "REPORT_LOSS_AND_RAGEQUIT" ... ; "" for a full report.
    static const char* GetReportClassName(int32_t reportType);
    // The streak after a match: a win follows losses with 1, a loss follows wins with -1.
    static int32_t NextStreak(int32_t streak, bool won);

    static void SaveInternal(const StatLoggingInternal& internal, fs::Chunky& chunky);
    // Replaces the recorder with a new one, which loads the saved statistics when STLI is the
    // next chunk; otherwise traces that nothing was saved and keeps the fresh recorder.
    // Throws on a damaged folder (the fresh recorder stays).
    void LoadInternal(fs::Chunky& chunky);

private:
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
};

// ---- Ranked results and ratings: the display rating (statloggingranked.cpp) ----
struct RatingParameters;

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
