#pragma once

// The game's synchronous event bus: simulation code sends notable events (an entity killed, a
// squad created, game over...) and every listener reacts at once, on the sending thread,
// before the send returns. One per match, made with the game-mod interface holder.
//
// Dispatch is re-entrant: a listener may send an event, add or remove listeners while it is
// called. Listeners added during any dispatch join the live list after the outermost dispatch
// ends (they receive the events that follow, not the current one); listeners removed during a
// dispatch are left out at once and leave the list when the outermost dispatch ends.
//
// Only simulation code sends events (inside a step, or the session's start and end phases,
// each of which opens a SimulationScope on its thread); debug builds stop on a send outside
// one. Listeners are not owned.

#include <cstdint>
#include <vector>

class Player;

class GameEventSys
{
public:
    // Event codes this layer sends or knows by name.
    enum Code : int32_t
    {
        GE_UpgradeStarted = 0,    // UpgradeGameEvent
        GE_UpgradeComplete = 1,   // UpgradeGameEvent with the container's flag
        GE_UpgradeCancelled = 2,  // UpgradeGameEvent
        GE_ConstructionBegun = 3,
        GE_ConstructionComplete = 4,
        GE_UnfinishedDestroyed = 5,    // an unfinished structure was destroyed
        GE_PopulationCapReached = 6,   // PopulationCapReachedEvent
        GE_SquadCapReached = 7,        // BlueprintGameEvent: the squad blueprint
        GE_PlanStructureFinished = 8,  // a planned structure was finished (ObjectsGameEvent:
                                       // the structure, its builder squad)
        GE_EntityKilled = 10,
        GE_EntitySyncKillBegin = 11,
        GE_EntityUnconscious = 12,
        GE_EntityRevived = 13,
        GE_OwnerNotice = 15,
        GE_OwnerNoticeApplied = 16,
        GE_EntityHoldChanged = 18,  // a member entered or left a hold (EntityHoldChangedEvent)
        GE_SquadHoldChanged = 19,   // a squad entered or left a hold (SquadHoldChangedEvent)
        GE_BuildSquadComplete = 22,
        GE_StrategicPointChanged = 26,
        GE_StructurePlaced = 28,    // StructurePlacementEvent
        GE_StructureRefunded = 29,  // StructurePlacementEvent: a planned structure given up
        GE_NonGlobalCamoDetected = 30,
        GE_ArtilleryFired = 31,  // PositionGameEvent: the firing entity and the target position
        GE_EntityCrushed =
            41,  // EntityGameEvent: the crusher's owner, the crushed entity, the crusher
        GE_AbilityExecuted = 33,
        GE_ProjectileLaunched = 36,  // ProjectileGameEvent
        GE_ProjectileLanded = 37,    // ProjectileGameEvent with the countdown and area radius
        GE_SquadRetreat = 39,        // SquadRetreatEvent
        // EntityGameEvent: the spotting entity and, as its value, the entity it spotted
        GE_EntitySpottedTarget = 42,
        GE_SquadCreated = 44,
        GE_SquadKilled = 45,
        GE_SquadControllerGone = 46,
        GE_SuppressionChanged = 48,  // SuppressionChangedEvent
        GE_SquadProduction = 50,     // SquadProductionEvent
        GE_SquadIdle = 52,           // an idle squad's report, every 512 ticks
        GE_EntityLevelUp = 59,       // LevelingGameEvent: the entity and its new level
        GE_EntityXPGained = 60,      // LevelingGameEvent: the entity and the experience gained
        GE_SquadLevelUp = 61,        // LevelingGameEvent: the squad and its new level
        GE_SquadXPGained = 62,       // LevelingGameEvent: the squad and the experience gained
        GE_BuilderLeft = 63,         // the last builder left a structure, a member still conscious
        GE_CapturerLeft = 64,        // the last capturer left a point, a member still conscious
        // SquadGameEvent: the squad and the entity it spotted
        GE_SquadSpottedTarget = 65,
        GE_EntityAttacked = 69,  // EntityAttackedGameEvent
        GE_PlayerKilled = 70,
        GE_PlayerCheat = 72,
        GE_PlayerJoinedTeam = 73,
        GE_PlayerLeftTeam = 74,
        GE_PlayerDonation = 75,
        GE_ObjectiveCreated = 77,
        GE_ObjectiveChanged = 79,
        GE_PlayerSitRep = 80,
        GE_PlayerUpkeepChanged = 81,  // over an upkeep threshold, or back under all
        GE_ResourceNotice = 82,       // ResourceNoticeEvent: resources an action gave or took
        GE_CapturerLost = 83,         // the last capturer left a point with no conscious member
        GE_BuilderLost = 84,          // the last builder left a structure, none conscious
        GE_SquadAttackedBy = 85,      // a new attacker (SquadGameEvent with the attacker)
        GE_GameOver = 88,
        GE_SquadAttackMove = 89,      // a squad began an attack-move (SquadGameEvent)
        GE_DamageKicker = 92,         // a damage amount to show over the entity
        GE_SlotItemReplenished = 93,  // SlotItemReplenishedEvent
        GE_RearHit = 94,              // EntityAttackedGameEvent without player and attacker
        GE_TickerUpdated = 95,        // TickerGameEvent: a team's ticker and its former value
        GE_TickerFastFinish = 96,     // TickerGameEvent: the fast finish's time
        GE_TickerStanding = 97,       // TickerGameEvent: the winning and the losing team
        GE_TeamTicker = 98,           // TickerGameEvent: a team's ticker value
        GE_PlayerDropped = 101,
        GE_PlayerHostMigrated = 102,
        GE_PlayerSkipNIS = 103,
        GE_TeammateAnswerToConcede = 104,
        GE_AITakeOver = 105,
        GE_PlayerWin = 106,
        GE_PlayerLose = 107,
        GE_CustomUIEvent = 108,
        GE_InfoPointActivated = 109,
        GE_WargearDropped = 116,
        GE_WargearAcquired = 117,
        GE_SurvivalWave = 120,       // SurvivalWaveGameEvent: a survival-mode wave began
        GE_SurvivalScore = 121,      // SurvivalScoreGameEvent: the survival-mode score
        GE_SurvivalFinalWave = 122,  // the survival mode's final wave was completed
    };

    // The base of every event; particular events derive and add their fields.
    struct Event
    {
        Event(int32_t code, const Player* player) : player(player), code(code) {}
        virtual ~Event() = default;

        const Player* player;  // may be null
        int32_t code;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void OnGameEvent(const Event& event) = 0;
    };

    // Marks the calling thread as running simulation code while it lives (nestable).
    class SimulationScope
    {
    public:
        SimulationScope();
        ~SimulationScope();
        SimulationScope(const SimulationScope&) = delete;
        SimulationScope& operator=(const SimulationScope&) = delete;

        static bool IsActive();
    };

    // The match's event system; null outside a match.
    static GameEventSys* Instance();
    static void SetInstance(GameEventSys* instance);

    // Calls every live listener in registration order.
    void SendEvent(const Event& event);

    void AddListener(Listener* listener);
    void RemoveListener(Listener* listener);
    // True when live (and not removed); during a dispatch also when waiting to join.
    bool HasListener(const Listener* listener) const;

    bool IsNotifying() const { return m_depth > 0; }

private:
    void JoinPending();

    std::vector<Listener*> m_live;  // null entries: removed during a dispatch
    int32_t m_depth = 0;            // nested dispatches running
    std::vector<Listener*> m_pending;
    bool m_hasRemoved = false;
};
