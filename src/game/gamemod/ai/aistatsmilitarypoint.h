#pragma once

// The computer player's statistics record of one entity that matters as a target or an
// objective (a headquarters, a spawner, a defence, a strategic point...), of any player or of
// none: where it stands, what kind of target it is and its rating, refreshed by each
// statistics update. Records are made, updated and purged by the per-player statistics and by
// the shared statistics for the points nobody owns.

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/corvane/target/constentitypointer.h"
#include "engine/math/vector.h"
#include "game/gamemod/ai/aiclassrating.h"
#include "game/gamemod/ai/aiobject.h"
#include "game/gamemod/ai/aithinkingturn.h"

struct AITargetChoice;
class AIPlayer;
class Entity;
class Player;

class AIStatsMilitaryPoint : public AIStatsObject
{
public:
    // Values kept per computer player (by the host's registry index); a station runs at most
    // this many computer players.
    static constexpr size_t kMaxAIPlayers = 8;
    // The team of values not written yet, and of released ones.
    static constexpr uint32_t kFirstWrittenTeam = 4;
    static constexpr uint32_t kNoTeam = 10000;
    // Dice are redrawn this often while the record is valid.
    static constexpr uint32_t kDiceTicks = 600;

    // The target-choice kinds (the indices of the AI tuning's importance table).
    enum Kind : int32_t
    {
        MPK_None = 0,
        MPK_PowerPoint = 1,
        MPK_RequisitionPoint = 2,
        MPK_VictoryPoint = 3,
        MPK_HQ = 4,
        MPK_Spawner = 5,
        MPK_Defence = 6,
        MPK_ImmobileDefence = 7,
        MPK_SupportStructure = 8,
    };

    // `owner` null for the points nobody owns. The record is updated once at once.
    AIStatsMilitaryPoint(const Entity& entity, const Player* owner);
    ~AIStatsMilitaryPoint() override;

    int32_t GetType() const override { return AIOT_StatsMilitaryPoint; }
    // The entity is still a military point of the owner (asked once per thinking turn).
    bool IsValid() const override;

    // While valid: the position, the rating and the kind are taken anew, and every 600 ticks
    // each computer player's dice roll is redrawn from its random generator. Once invalid, the
    // point's target values are taken out of every computer player's threat map (once).
    void Update();
    // Takes the values out of every computer player's threat map unless done already.
    void ReleaseFromThreatMaps();
    bool IsReleased() const { return m_released; }

    const Player* GetOwner() const { return m_owner; }
    // Null once the entity is gone.
    const Entity* GetEntity() const { return m_entity.Get(); }
    const Math::Vector3f& GetPosition() const { return m_position; }
    int32_t GetKind() const { return m_kind; }
    const AIClassRating& GetRating() const { return m_rating; }
    // A script's own importance for the point; when set it is the point's target value.
    void SetImportance(float importance);
    void ClearImportance() { m_importanceSet = false; }
    bool IsImportanceSet() const { return m_importanceSet; }
    float GetImportance() const { return m_importance; }

    // What attacking or defending the point is worth to a host with these target-choice
    // weights: 0 while invalid; the script's importance when set; else the weight of the kind,
    // a headquarters' times (2 - its health fraction).
    float GetTargetValue(const AITargetChoice& weights) const;
    // The same with the host's weights.
    float GetTargetValue(const AIPlayer& host) const;
    // The value of a point the caller has just found valid (the validity is not asked again).
    float GetValidTargetValue(const AITargetChoice& weights) const;

    // Per computer player (registry index below kMaxAIPlayers; 0 outside): the dice roll in
    // [0, 1] and the value last written into its threat map.
    float GetDiceRoll(size_t index) const;
    float GetWrittenTargetValue(size_t index) const;
    void SetWrittenTargetValue(size_t index, float value);
    // The game team the written values were written for.
    uint32_t GetWrittenTeam() const { return m_writtenTeam; }
    void SetWrittenTeam(uint32_t team) { m_writtenTeam = team; }
    uint32_t GetLastRollTick() const { return m_lastRollTick; }

    // The entity is a military point of `owner` (null: of nobody): owned by exactly it, alive,
    // spawned and conscious, and no construction site unless it is a strategic point or a
    // structure.
    static bool IsMilitaryPointOf(const Entity* entity, const Player* owner);
    // The kind the entity's blueprint and rating make it.
    static int32_t ClassifyKind(const Entity& entity, const AIClassRating& rating);

private:
    const Player* m_owner;
    ConstEntityPointer m_entity;
    Math::Vector3f m_position{};
    float m_importance = 0.0f;
    bool m_importanceSet = false;
    std::array<float, kMaxAIPlayers> m_writtenValues{};
    uint32_t m_writtenTeam = kFirstWrittenTeam;
    bool m_released = false;
    int32_t m_kind = MPK_None;
    AIClassRating m_rating;
    std::array<float, kMaxAIPlayers> m_diceRolls{};
    uint32_t m_lastRollTick = 0;
    mutable AITurnCached<bool> m_valid;
};
