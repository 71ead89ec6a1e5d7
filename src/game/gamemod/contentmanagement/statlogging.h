#pragma once

// Match statistics logging: the owner of the per-match recorder (StatLoggingInternal) and its
// place in saved games (the folder "STLI", named "StatLoggingInternal"), and the accessors the
// scripts, the HUD and the post-game screens read the recorder through. One logger per
// process; its records are written by the simulation step (one at a time, on whichever thread
// runs it) and read on the main thread between steps or at the match's end.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/gamemod/contentmanagement/statlogginginternal.h"
#include "game/gamemod/simulation/events/gameeventsys.h"

class World;

namespace fs
{
class Chunky;
}

class StatLogging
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
    // The report class of a match's end reason: 3 -> 3; 4, 17, 18 -> 4; 6, 14 -> 2; 7, 10,
    // 20 -> 1; 19 -> 5; others 0.
    static int32_t GetReportClass(int32_t endReason);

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
    std::array<float, 4> GetResGathered(uint32_t playerId) const;
    std::array<float, 4> GetResSpent(uint32_t playerId) const;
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
