#pragma once

// Two squad tasks of the computer player.
//
// The capture task takes a free squad that can capture and a strategic point the scripts gave
// a priority, walks the squad there and orders the capture. Each time it starts it picks the
// best squad-and-point pair: the point's priority (less a quarter when the point must first be
// enabled), the squad blueprint's capture priority, nearness when the task weighs distance,
// and the inertia weight for a squad that was taking this very point before. It ends when the
// point is lost, taken, contested, too dangerous, or the squad is hurt while fighting; a new
// task is needed for the next capture.
//
// The immobile-combat task costs nothing and never starts: it stays pending in the task list
// and holds no squad.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/corvane/target/constentitypointer.h"
#include "game/gamemod/ai/aisquadtask.h"

class AICapturePoint;
class AIPlayer;
class AISquad;
class Entity;

// How a capture task weighs its pairs.
struct AICaptureWeights
{
    float distanceToCapturer = 0.0f;  // "mult_dist_to_capturer"
    float inertia = 2.0f;             // "score_inertia"
};

// What a squad remembers of a capture task it was taken from.
class AICaptureTaskInfo final : public AITaskInfo
{
public:
    // `pointEntity` null when the task had no valid point.
    AICaptureTaskInfo(int32_t stateId, const Entity* pointEntity, const AITaskMoveData& moveData);

    // Null once the entity is gone, or when the task had none.
    const Entity* GetPointEntity() const { return m_pointEntity.Get(); }
    const AITaskMoveData& GetMoveData() const { return m_moveData; }

private:
    ConstEntityPointer m_pointEntity;
    AITaskMoveData m_moveData;
};

class AICaptureTask final : public AISquadTask
{
public:
    enum StateID : int32_t
    {
        STATE_Move = 0,
        STATE_Capture = 1,
    };
    // The squad combat status that means "not engaged".
    static constexpr int32_t kNotEngaged = 4;
    // The score of a pair that cannot be taken.
    static constexpr float kRefusedScore = -10000.0f;
    // A point that must first be enabled counts this share of its priority.
    static constexpr float kEnablerPriorityShare = 0.75f;
    // Progress from which danger alone no longer ends a capture.
    static constexpr float kHoldOnProgress = 0.5f;

    AICaptureTask(AIPlayer* owner, float priority, const AICaptureWeights& weights);
    ~AICaptureTask() override;

    const AICaptureWeights& GetWeights() const { return m_weights; }
    // The point held, valid or not; null when none.
    AICapturePoint* GetPoint() const { return m_point; }

    // The parts of the task's decisions, open for tests.
    // The score of a squad for a point (kRefusedScore for a pair that cannot be taken: an
    // invalid squad, one that cannot capture or that the point does not let capture it, or a
    // point dangerous for the squad).
    float ScoreSquadForPoint(const AISquad& squad, const AICapturePoint& point) const;
    // The pair with the greatest total above 0; false when none.
    bool ChooseSquadAndPoint(AISquad*& squad, AICapturePoint*& point) const;
    // The threat map's enemies at the point win the fight simulation against the squad.
    bool IsPointDangerousFor(const AISquad& squad, const AICapturePoint& point) const;
    // Whether a capture under way is given up: a squad that fights (or falls back, retreats,
    // reinforces) below the interrupt health unless the capture is further along than its
    // loss (and than half), or a dangerous point while the capture is not half done yet.
    static bool ShouldAbandonCapture(float progress, bool dangerous, bool fighting, float health,
                                     float interruptHealth);

    // AITaskState
    int32_t GetInitialState() const override { return STATE_Move; }
    // "AICaptureTask: " and the point (or "invalid point").
    void AppendDebugSummary(std::string& text) const override;
    void AppendDebugDetails(std::string& text) const override;

    // AITask
    int32_t GetTaskType() const override { return TASK_Capture; }
    const char* GetTypeName() const override { return "AICaptureTask"; }
    void ReleaseResources() override;
    bool UsesResource(const AIResource* resource) const override;
    bool HasResource(int32_t kind) const override;
    int32_t TryStart(const ResourceAmount& available) override;
    bool IsStillValid() override;
    float GetPriorityBonus() const override;
    std::unique_ptr<AITaskInfo> CreateTaskInfo() const override;
    bool MatchesTaskInfo(const AITaskInfo& info) const override;
    const AITaskMoveData* GetTaskInfoData(const AITaskInfo& info) const override;

private:
    void AddStates();
    void DropPoint();
    // The point is there, valid, capturable by the player and not contested (states 2, 5).
    bool IsPointStillOpen() const;
    int32_t UpdateMove();
    void EnterCapture();
    int32_t UpdateCapture();
    void QueueCapture();
    // Records the host's capture once the point became the player's.
    void NoteCaptureIfOwned();

    AICaptureWeights m_weights;
    AICapturePoint* m_point = nullptr;
    bool m_counted = false;  // the capture counted in the host's tally
};

class AIImmobileCombatTask final : public AISquadTask
{
public:
    AIImmobileCombatTask(AIPlayer* owner, float priority);
    ~AIImmobileCombatTask() override;

    // AITaskState: the task has no states.
    int32_t GetInitialState() const override { return STATE_DONE; }
    // "immobile task".
    void AppendDebugSummary(std::string& text) const override;

    // AITask
    int32_t GetTaskType() const override { return TASK_ImmobileCombat; }
    const char* GetTypeName() const override { return "AIImmobileCombatTask"; }
    // Never starts.
    int32_t TryStart(const ResourceAmount& /*available*/) override { return SC_NotNow; }
    bool IsStillValid() override { return false; }
};
