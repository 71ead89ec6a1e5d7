#pragma once

// The computer player's building tasks.
//
// AIConstructionTask takes one squad that can build and has it build one structure: on an
// owned capture point to secure it, near the home position, at a military point (a defence or
// a minefield), or the finishing of an unfinished structure of the player. It finds a spot
// (asking the world's placement check, never changing anything), walks the squad there and
// orders the construction; the order reaches the world only as the player's construct command
// through the host's command proxy, where the simulation checks it again like a human's.
// Three placement failures end it; a squad given back unfinished remembers the task, so that
// a later construction task of the same kind at the same spot takes its move up again.
//
// AICapturePointConstructionTask holds no squad: it places a structure on (secure) or beside
// (add-on) a capture point of the player through the command proxy.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/corvane/target/constentitypointer.h"
#include "engine/math/vector.h"
#include "game/gamemod/ai/aisquadtask.h"
#include "game/gamemod/ai/aitask.h"

class AICapturePoint;
class AIPlayer;
class AISquad;
class Entity;
class PropertyBagGroup;

class AIConstructionTask final : public AISquadTask
{
public:
    // Where the structure goes; 0 to 4 are the scripts' BS_* constants.
    enum BuildStyle : int32_t
    {
        BS_Secure = 0,
        BS_NearBase = 1,
        BS_Defend = 2,
        BS_Mines = 3,
        BS_Fence = 4,
        BS_IncompleteStructure = 5,
    };
    enum StateID : int32_t
    {
        STATE_FindPlacement = 0,
        STATE_Move = 1,
        STATE_Construct = 2,
        STATE_RepairAndFinish = 3,
    };
    // ComputeConstructionPlacement's answers.
    enum PlacementStatus : int32_t
    {
        PS_Failed = 0,
        PS_NotFound = 1,
        PS_Found = 2,
    };
    // A placement waits this long after STATE_FindPlacement is entered.
    static constexpr int32_t kPlacementWaitTicks = 20;
    static constexpr uint32_t kMaxPlacementFailures = 3;
    // What a squad that remembers the same construction gains on the squared distance.
    static constexpr float kRememberedBonus = 1600.0f;
    // A cost that takes longer than this (seconds) to afford keeps the task waiting.
    static constexpr float kAffordWaitSeconds = 20.0f;
    // Two defence tasks match when their defence positions lie this close.
    static constexpr float kDefendMatchDistance = 5.0f;
    // The family type a defence building carries.
    static constexpr const char* kDefenceTypeName = "defence_building";

    // What a squad remembers of a construction task it was taken from.
    class AIConstructionTaskInfo final : public AITaskInfo
    {
    public:
        AIConstructionTaskInfo(int32_t stateId, int32_t buildStyle,
                               const PropertyBagGroup* blueprint, const Entity* structure,
                               const Entity* securedEntity, const Math::Vector3f& defencePosition,
                               const AITaskMoveData& moveData);

        int32_t GetBuildStyle() const { return m_buildStyle; }
        const PropertyBagGroup* GetBlueprint() const { return m_blueprint; }
        const Entity* GetStructure() const { return m_structure.Get(); }
        const Entity* GetSecuredEntity() const { return m_securedEntity.Get(); }
        const Math::Vector3f& GetDefencePosition() const { return m_defencePosition; }
        const AITaskMoveData& GetMoveData() const { return m_moveData; }

    private:
        int32_t m_buildStyle;
        const PropertyBagGroup* m_blueprint;
        ConstEntityPointer m_structure;
        ConstEntityPointer m_securedEntity;
        Math::Vector3f m_defencePosition;
        AITaskMoveData m_moveData;
    };

    // `blueprint` null for BS_IncompleteStructure.
    AIConstructionTask(AIPlayer* owner, int32_t buildStyle, float priority,
                       const PropertyBagGroup* blueprint);
    ~AIConstructionTask() override;

    // "BS_Secure" ... "BS_IncompleteStructure", else "BS_Unknown".
    static const char* GetBuildStyleName(int32_t buildStyle);

    int32_t GetBuildStyle() const { return m_buildStyle; }
    // Null for BS_IncompleteStructure once the structure is known.
    const PropertyBagGroup* GetBlueprint() const { return m_blueprint; }
    // The structure's blueprint for BS_IncompleteStructure (null without one), else the
    // blueprint: what the claim test and the counts compare.
    const PropertyBagGroup* GetEffectiveBlueprint() const;
    // Null until known, or once gone.
    const Entity* GetStructure() const { return m_structure.Get(); }
    AICapturePoint* GetSecuredPoint() const { return m_securedPoint; }
    bool IsPlaced() const { return m_placed; }
    bool HasGivenUp() const { return m_gaveUp; }
    uint32_t GetPlacementFailures() const { return m_placementFailures; }
    const Math::Vector3f& GetBuildPosition() const { return m_buildPosition; }
    const Math::Vector3f& GetFacing() const { return m_facing; }
    const Math::Vector3f& GetDefencePosition() const { return m_defencePosition; }
    int32_t GetDefenceTypeIndex() const { return m_defenceType; }
    // The structure was placed and no construction is left on it.
    bool IsStructureFinished() const;
    // Puts the build spot where a test wants it.
    void SetBuildPosition(const Math::Vector3f& position) { m_buildPosition = position; }

    // The parts of the task's decisions, open for tests.
    // The free squad of the host that can build the blueprint (strictly or not) nearest the
    // position, a squad remembering the same construction kRememberedBonus nearer; null when
    // none qualifies.
    AISquad* FindBestConstructionSquad(const Math::Vector3f& position,
                                       const PropertyBagGroup* blueprint, bool strict) const;
    // The squad's remembered task info is a construction of this style at this spot.
    bool MatchesRememberedConstruction(const AISquad& squad) const;
    // A build spot into the build position: a PlacementStatus.
    int32_t ComputeConstructionPlacement();
    // The placement step: the next state (STATE_Move, STATE_FindPlacement or STATE_DONE).
    int32_t PlaceConstruction();
    // The facing the blueprint's construction asks for (toward the nearest enemy's approach),
    // else (0, 0, 1); false when it asks and no approach was found.
    bool ComputeConstructionFacing();

    // AITaskState
    int32_t GetInitialState() const override;
    void AppendDebugSummary(std::string& text) const override;

    // AITask
    int32_t GetTaskType() const override { return TASK_Construction; }
    const char* GetTypeName() const override { return "AIConstructionTask"; }
    void ReleaseResources() override;
    bool UsesResource(const AIResource* resource) const override;
    ResourceAmount GetCost() const override;
    int32_t TryStart(const ResourceAmount& available) override;
    bool IsStillValid() override;
    float GetPriorityBonus() const override;
    std::unique_ptr<AITaskInfo> CreateTaskInfo() const override;
    bool IsCostSpent() const override { return m_placed; }
    bool EndsWhenStopped() const override { return m_placed || m_gaveUp; }
    // Same style and blueprint; BS_Secure also the secured point, BS_Defend a defence position
    // within kDefendMatchDistance.
    bool MatchesTaskInfo(const AITaskInfo& info) const override;
    const AITaskMoveData* GetTaskInfoData(const AITaskInfo& info) const override;

private:
    void AddStates();
    int32_t Now() const;
    // Seconds left to build: the plan's remaining time once the structure is placed, else the
    // squad's time for the blueprint.
    float EstimateConstructionTime(const Squad& squad) const;
    // A placement failure: STATE_FindPlacement below the limit, else gave up and STATE_DONE.
    int32_t CountPlacementFailure(bool giveUp);
    // The build spot passes the placement check with the stored facing.
    bool IsBuildSpotPlaceable() const;
    void QueueConstruct();
    void DropSecuredPoint();
    // Notes a finished structure in the host's tally once.
    void NoteFinished();

    void EnterFindPlacement();
    int32_t UpdateFindPlacement();
    int32_t UpdateMove();
    int32_t UpdateConstruct();
    int32_t UpdateRepairAndFinish();

    AICapturePoint* m_securedPoint = nullptr;
    int32_t m_buildStyle;
    const PropertyBagGroup* m_blueprint;
    ConstEntityPointer m_structure;
    bool m_placed = false;
    Math::Vector3f m_defencePosition{};
    bool m_gaveUp = false;
    uint32_t m_placementFailures = 0;
    Math::Vector3f m_buildPosition{};
    Math::Vector3f m_facing{0.0f, 0.0f, 1.0f};
    int32_t m_defenceType = -1;
    int32_t m_findPlacementTick = 0;
    bool m_counted = false;  // in the host's structures built
};

class AICapturePointConstructionTask final : public AITask
{
public:
    enum CapturePointBuildStyle : int32_t
    {
        CPBS_Secure = 0,
        CPBS_AddOn = 1,
    };
    enum StateID : int32_t
    {
        STATE_FindPlacement = 0,
        STATE_Construct = 1,
    };
    static constexpr int32_t kPlacementWaitTicks = 20;
    static constexpr uint32_t kMaxPlacementFailures = 3;

    // What a capture point remembers of the task.
    class AICapturePointConstructionTaskInfo final : public AITaskInfo
    {
    public:
        AICapturePointConstructionTaskInfo(int32_t stateId, int32_t buildStyle,
                                           const Entity* entity, const PropertyBagGroup* blueprint);
        int32_t GetBuildStyle() const { return m_buildStyle; }
        // The host structure, else the point's entity.
        const Entity* GetEntity() const { return m_entity.Get(); }
        const PropertyBagGroup* GetBlueprint() const { return m_blueprint; }

    private:
        int32_t m_buildStyle;
        ConstEntityPointer m_entity;
        const PropertyBagGroup* m_blueprint;
    };

    AICapturePointConstructionTask(const PropertyBagGroup* blueprint, int32_t buildStyle,
                                   float priority, AIPlayer* owner);
    ~AICapturePointConstructionTask() override;

    // "CPBS_Secure", "CPBS_AddOn", else "CPBS_Unknown".
    static const char* GetBuildStyleName(int32_t buildStyle);

    const PropertyBagGroup* GetBlueprint() const { return m_blueprint; }
    int32_t GetBuildStyle() const { return m_buildStyle; }
    AICapturePoint* GetPoint() const { return m_point; }
    const Entity* GetHostStructure() const { return m_host.Get(); }
    const Math::Vector3f& GetTargetPosition() const { return m_targetPosition; }
    bool IsPlaced() const { return m_placed; }
    bool HasGivenUp() const { return m_gaveUp; }

    // The placement step: the next state.
    int32_t PlaceConstruction();

    // AITaskState
    int32_t GetInitialState() const override;
    void AppendDebugSummary(std::string& text) const override;

    // AITask
    int32_t GetTaskType() const override { return TASK_CapturePointConstruction; }
    const char* GetTypeName() const override { return "AICapturePointConstructionTask"; }
    void ReleaseResources() override;
    bool UsesResource(const AIResource* resource) const override;
    bool HasResource(int32_t kind) const override;
    ResourceAmount GetCost() const override;
    int32_t TryStart(const ResourceAmount& available) override;
    bool IsStillValid() override;
    std::unique_ptr<AITaskInfo> CreateTaskInfo() const override;
    bool IsCostSpent() const override { return true; }
    bool EndsWhenStopped() const override { return m_placed; }

private:
    void AddStates();
    void EnterConstruct();
    void DropPoint();

    const PropertyBagGroup* m_blueprint;
    int32_t m_buildStyle;
    AICapturePoint* m_point = nullptr;
    ConstEntityPointer m_host;
    Math::Vector3f m_targetPosition{};
    Math::Vector3f m_facingOffset{0.0f, 0.0f, 1.0f};
    bool m_placed = false;
    bool m_gaveUp = false;
    uint32_t m_placementFailures = 0;
    int32_t m_findPlacementTick = 0;
};
