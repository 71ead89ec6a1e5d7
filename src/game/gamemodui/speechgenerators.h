#pragma once

// The four speech generators of the speech manager: each watches the game events (copied by
// the intake, dispatched on the main thread) and posts requests through the manager.
//   SpeechGeneratorOC  acknowledges the local player's orders (events 0-14)
//   SpeechGeneratorEV  voices what happens to the local player's units (15-36)
//   SpeechGeneratorIE  the announcer of the local player's army (48-72)
//   SpeechGeneratorBC  battle chatter between soldiers (37-47)
// Handlers never change simulation state: they read the event and the world and post.

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "engine/util/random.h"
#include "game/gamemodui/speechmanager.h"

// Codes of the command proxy's events (raised on the main thread).
constexpr int32_t kGameEventBuildOrder = 112;     // squadID, value: structure blueprint id
constexpr int32_t kGameEventSquadCommand = 113;   // squadID, kind: command code, target
constexpr int32_t kGameEventEntityCommand = 114;  // entityID, kind: command code, target
constexpr int32_t kGameEventPlayerCommand = 115;  // kind: command code, target
constexpr int32_t kGameEventTickerUpdate = 95;    // kind: team, value, value2
constexpr int32_t kGameEventTickerStanding = 97;  // kind: team, value, value2
// Codes of the squad and member reports battle chatter reads.
constexpr int32_t kGameEventSquadRetreat = 39;     // squadID
constexpr int32_t kGameEventLineOfSightMove = 40;  // entityID, target
constexpr int32_t kGameEventInfantryPushed = 43;   // entityID: the pusher, otherID: the pushed
constexpr int32_t kGameEventLeapFrog = 56;         // entityID, target

class SpeechGeneratorOC final : public SpeechManager::SpeechGenerator
{
public:
    using SpeechGenerator::SpeechGenerator;
    void OnGameEvent(const QueuedGameEvent& event) override;
    void Update(float) override {}

private:
    void OnSquadCommand(const QueuedGameEvent& event);
    void OnEntityCommand(const QueuedGameEvent& event);
    void OnBuildOrder(const Squad* squad, uint32_t blueprintID);
    void OnPickUp(const QueuedGameEvent& event);
    void OnAbilityCommand(const Squad* squad, const QueuedGameEvent& event);
    void OnAttackCommand(const Squad* squad, const Target& target);
    // The loaded or unloaded squad answers a load (8, "lod") or unload (13, "uld") order of the
    // transport; nothing without either.
    void OnLoadCommand(const Entity* transport, const Squad* squad, bool load);
    // The first squad the entity's hold holds; null without hold or squad.
    const Squad* FirstHeldSquad(const Entity* entity) const;
    // The squad an order names: the squad of its target entity, else its target squad, else
    // the first squad the holder's hold holds.
    const Squad* NamedOrHeldSquad(const Target& target, const Entity* holder) const;
    // The acknowledging-squad rule: another squad spoke the last selection line.
    bool IsBlocked(const Squad* squad) const;
};

class SpeechGeneratorEV final : public SpeechManager::SpeechGenerator
{
public:
    using SpeechGenerator::SpeechGenerator;
    void OnGameEvent(const QueuedGameEvent& event) override;
    void Update(float) override {}

private:
    void OnLocalEvent(const QueuedGameEvent& event);
    void OnUnderFire(const QueuedGameEvent& event);
    void OnMineDetected(const QueuedGameEvent& event);
};

class SpeechGeneratorIE final : public SpeechManager::SpeechGenerator
{
public:
    explicit SpeechGeneratorIE(SpeechManager& manager) : SpeechGenerator(manager) {}
    void OnGameEvent(const QueuedGameEvent& event) override;
    void Update(float seconds) override;

    // Kill counts by entity id; an entity leaves the table when it is destroyed.
    int32_t GetKillCount(uint32_t entityID) const;
    float GetTickerTimer() const;

private:
    void OnCommon(const QueuedGameEvent& event);
    void OnLocal(const QueuedGameEvent& event);
    // Table C: events of allied players.
    void OnAllied(const QueuedGameEvent& event);
    void OnLossOrKill(const QueuedGameEvent& event);
    void CountKill(uint32_t killerID);
    bool TryTickerTimer();

    mutable std::recursive_mutex m_mutex;  // guards m_tickerTimer
    float m_tickerTimer = 0.0f;
    std::map<uint32_t, int32_t> m_killCounts;
};

class SpeechGeneratorBC final : public SpeechManager::SpeechGenerator
{
public:
    explicit SpeechGeneratorBC(SpeechManager& manager);
    void OnGameEvent(const QueuedGameEvent& event) override;
    void Update(float seconds) override;

    // The chatter gate of a speaker entity for a type.
    bool TryChatter(const Entity* entity, int32_t type);
    float GetTimer(int32_t type, int32_t slot) const;
    const std::vector<uint32_t>& GetRecentSpeakers(int32_t type) const;

private:
    // The gate of the casualty type: no member-count or alive test, the recent squads always
    // consulted.
    bool TryCasualtyChatter(const Entity* entity);
    void OnAttack(const QueuedGameEvent& event);
    void OnDeath(const QueuedGameEvent& event);
    void OnDowned(const QueuedGameEvent& event);
    void OnFinishingKill(const QueuedGameEvent& event);
    void OnRetreat(const QueuedGameEvent& event);
    void OnAbility(const QueuedGameEvent& event);
    void OnIdle(const QueuedGameEvent& event);
    void OnLeapFrog(const QueuedGameEvent& event);
    void OnRightOfWay(const QueuedGameEvent& event);
    void OnLineOfSight(const QueuedGameEvent& event);
    void OnExpression(const QueuedGameEvent& event);
    // A squad member of the entity's owner near it (the artillery warning distance); null when
    // none.
    const Entity* NearbyMember(const Entity* entity) const;
    // An expression line (event 42): the speaker's squad codes, the mood code as T4.
    void Express(const Entity* speaker, const char* mood, const Entity* raceOf);
    void RestartTimer(int32_t type, int32_t slot);
    void AddRecentSpeaker(int32_t type, uint32_t squadID);
    const Entity* PickRandomMember(const Squad* squad);
    void AssertMainThread() const;

    Random m_random;                       // presentation draws, seed 4, main thread only
    mutable std::recursive_mutex m_mutex;  // guards m_timers
    std::array<std::array<float, 2>, BCT_Count> m_timers{};
    std::array<std::vector<uint32_t>, BCT_Count> m_recent;  // squad ids, oldest first
};
