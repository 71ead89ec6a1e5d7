#pragma once

// The statistics of one match, gathered while it runs: every player's units, squads and
// structures produced, kept and lost, kills by kind, upgrades, abilities, resources gathered,
// spent and donated, points, heroes, the survival-mode score and wave, and the kill, event and
// wave records. The log follows the simulation and never changes it: it hears the match's game
// events as a listener (counted only while recording) and each player's entities, squads and
// resources as an observer (in every state), inside the step on every station alike. It is
// saved with the world (the folder "STLI", named "StatLoggingInternal") and is not part of the
// sync token.
//
// Besides the per-player entries the log keeps the deaths, productions and tallies the
// end-of-match reports read (heard through StatLogging's own listener), the wargear drops and
// the player counts of the match.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/math/vector.h"
#include "game/gamemod/contentmanagement/playerstatsentry.h"
#include "game/gamemod/contentmanagement/statlogplayerentry.h"
#include "game/gamemod/contentmanagement/statlogrecords.h"
#include "game/gamemod/mod/imodplayerobserver.h"
#include "game/gamemod/simulation/events/gameeventsys.h"

struct AbilityExecutedEvent;
struct EntityGameEvent;
class Entity;
class ModPlayer;
class Player;
class Squad;
class World;
struct UpgradeGameEvent;

namespace fs
{
class Chunky;
}

class StatLoggingInternal : public GameEventSys::Listener, public IModPlayerObserver
{
public:
    enum State : int32_t
    {
        SL_Created = 0,
        SL_Recording = 1,
        SL_Stopped = 2,  // by the session: game events are no longer counted
        SL_GameOver = 3,
    };
    // The world ticks between two resource samples.
    static constexpr uint8_t kSamplingInterval = 200;
    // Game-type bits of campaign games (no resource samples) and of the survival mode.
    static constexpr int32_t kCampaignGameTypes = 0x2 | 0x8;
    static constexpr int32_t kSurvivalGameTypes = 0x20 | 0x40;
    // The saved folder's newest version, and the oldest one read.
    static constexpr uint32_t kVersion = 2003;
    static constexpr uint32_t kOldestVersion = 2001;

    StatLoggingInternal();
    StatLoggingInternal(const StatLoggingInternal& other);
    StatLoggingInternal& operator=(const StatLoggingInternal& other);
    // Leaves the event system and every player it still observes.
    ~StatLoggingInternal() override;

    // The world starts simulating: recording begins. A fresh start creates one entry per
    // player (counting what each owns as produced); a restored game only attaches to the
    // players. Either way the log joins the match's game-event listeners.
    void Start(World& world, bool freshStart);
    // After each step of the world: the elapsed seconds and, outside campaign games on the
    // sampling interval, one resource sample per player.
    void Update(const World& world);
    // The game-over pass (also run on the game-over event).
    void OnGameOver(const World& world);
    // The session stops the statistics: recording state becomes stopped.
    void Stop();
    // Leaves the event system and the observed players.
    void Detach();

    // The entry of a player after recomputing its derived scores; null when there is none.
    PlayerStatsEntry* FindPlayerEntry(uint32_t playerId);
    const PlayerStatsEntry* FindPlayerEntry(uint32_t playerId) const;
    // The entry for the blueprint, appended with zero counts when missing; null when the player
    // has no entry.
    UnitStatsEntry* FindUnitEntry(uint32_t playerId, const PropertyBagGroup* squadBlueprint);
    BlueprintUseEntry* FindBlueprintUse(uint32_t playerId, const PropertyBagGroup* blueprint);

    void Save(fs::Chunky& chunky) const;
    // Reads the folder Save wrote (and the older versions); throws the chunk exceptions on a
    // missing, damaged or unsupported one, leaving the log as it was.
    void Load(fs::Chunky& chunky);
    // The next chunk is the "STLI" folder.
    static bool HasSavedData(fs::Chunky& chunky);

    // GameEventSys::Listener
    void OnGameEvent(const GameEventSys::Event& event) override;
    // IModPlayerObserver
    void OnEntityAdded(ModPlayer& player, Entity& entity) override;
    void OnEntityRemoved(ModPlayer& player, Entity& entity) override;
    void OnSquadAdded(ModPlayer& player, Squad& squad) override;
    void OnSquadRemoved(ModPlayer& player, Squad& squad) override;
    void OnResourcesChanged(ModPlayer& player, float requisition, float power, float popcap,
                            float grakka, int kind) override;
    void OnResourcesSpent(ModPlayer& player, float requisition, float power, float popcap,
                          float grakka) override;

    // Records (statlogginginternal.cpp)
    // Makes the key's record the only active one (appending it when new) and returns it.
    StatLogActiveRecord& MarkActive(uintptr_t key);
    // A kill of the victim by the killer (or by nothing); the blueprint (of the killing
    // weapon) counts only with a killer.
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

    int32_t state = SL_Created;
    int32_t endKind = 0;
    int32_t elapsedSeconds = 0;  // whole seconds since startTick, refreshed every step
    int32_t firstEnemyContactTime = 0;
    int32_t event119Time = 0;
    bool cheatsUsed = false;
    std::vector<PlayerStatsEntry> players;           // in player-manager order
    std::vector<StatLogEventRecord> events;          // upgrades, constructions, productions
    std::vector<StatLogKillRecord> kills;            // the kill log
    std::vector<StatLogActiveRecord> activeRecords;  // the survival waves, by wave number
    std::vector<const PropertyBagGroup*> droppedWargear;
    uint32_t startTick = 0;
    int32_t vehicleTypeIndex = -1;
    int32_t infantryTypeIndex = -1;

    std::vector<StatLogDeathRecord> deaths;
    std::vector<StatLogProductionRecord> productions;
    std::map<uint32_t, StatLogPlayerTally> tallies;  // by simulation player id
    int32_t wargearDrops = 0;
    int32_t humanPlayers = 0;
    int32_t totalPlayers = 0;
    int32_t winStreak = 0;  // of the local player, counted before this match

private:
    // The counting rules (statlogcounting.cpp)
    void CreateEntry(ModPlayer& player);
    void OnKill(const GameEventSys::Event& event, uint32_t victimId, uint32_t killerId,
                uint32_t killerPlayerId);
    void EntityProduced(PlayerStatsEntry& entry, const Entity& entity, bool inVehicleSquad);
    // A squad produced; `countMembers` also counts its members as produced entities.
    void SquadProduced(PlayerStatsEntry& entry, const Squad& squad, bool countMembers);
    void Constructed(PlayerStatsEntry& entry, const Entity& entity);
    void OnUpgrade(const UpgradeGameEvent& event);
    void OnAbility(PlayerStatsEntry& entry, const AbilityExecutedEvent& event);
    void OnRevived(const EntityGameEvent& event);
    // A source entity in a squad acted on a target entity.
    void OnTargeted(uint32_t sourceId, uint32_t targetId);
    // The blueprint's use entry of the player: its first use time (when 0), then one use more.
    BlueprintUseEntry* UseBlueprint(uint32_t playerId, const PropertyBagGroup* blueprint);
    void Eliminate(PlayerStatsEntry& entry, const Player* player, int32_t time);
    void Observe(ModPlayer& player);
    void CopyRecords(const StatLoggingInternal& other);

    GameEventSys* m_events = nullptr;  // the event system joined
    // The players attached to, by id and object (the object is only compared once its world
    // may have gone).
    std::vector<std::pair<uint32_t, ModPlayer*>> m_observed;
};
