#pragma once

// Runs a squad plan for a group of members: builds the steps of the current phase (its
// descriptions' steps, then the finished step, which takes everyone), lets each member flow
// through them in order, and moves to the next phase (or the one a goto asked for) once every
// member has reached the finished step. The plan state runs one; a sub-plan step runs a nested
// one.
//
// Only a plan that names a loaded plan blueprint with at least one phase starts
// (CanRunPlan); Start with any other index leaves the processor idle (current phase -1).
// Nested plans go at most kMaxDepth deep; a deeper sub-plan passes its members on.
//
// The processor holds the plan's phase list (shared), never the bag, so a reloaded plan does
// not pull the running phase from under it.
//
// Sync token: the section "SquadPlanProcessor": each step's "SquadPlanState" section in order.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/plans/spotreservationgrid.h"
#include "game/gamemod/simulation/propertybags/squadplanbag.h"

class CRCBlock;
class PlanStateFinished;
class Squad;
class SquadPlanState;
class WorldCommandReadStream;
class WorldCommandWriteStream;

class SquadPlanProcessor
{
public:
    static constexpr int32_t kMaxDepth = 4;
    static constexpr float kMinDirectionLengthSqr = 1.1920929e-7f;

    // `depth`: 0 for the plan state's processor, one more for each nesting.
    explicit SquadPlanProcessor(Squad& squad, int32_t depth = 0);
    ~SquadPlanProcessor();
    SquadPlanProcessor(const SquadPlanProcessor&) = delete;
    SquadPlanProcessor& operator=(const SquadPlanProcessor&) = delete;

    // The plan blueprint of the index (group type 26) when it is loaded, has the plan bag and
    // at least one phase; null otherwise.
    static const SquadPlanBag* FindRunnablePlan(int32_t planIndex);
    static bool CanRunPlan(int32_t planIndex) { return FindRunnablePlan(planIndex) != nullptr; }

    // Running
    void Start(const Target& target, const std::vector<uint32_t>& members, bool forced,
               int32_t planIndex);
    void Stop();
    // `squadMembers`: ascending ids of the entities that take part now.
    void Update(const std::vector<uint32_t>& squadMembers);

    // For the steps
    Squad& GetSquad() const { return m_squad; }
    const Target& GetTarget() const { return m_target; }
    bool IsForcedTarget() const { return m_forced; }
    const Math::Vector2f& GetReferencePosition() const { return m_referencePosition; }
    const Math::Vector2f& GetDirection() const { return m_direction; }
    // Turns the squad's position by `angle` around the target (the reference position and the
    // direction follow).
    void RotateDirection(float angle);
    void RequestNextPhase(int32_t phase) { m_nextPhase = phase; }
    int32_t GetNextPhase() const { return m_nextPhase; }
    int32_t GetDepth() const { return m_depth; }
    SpotReservationGrid& GetReservationGrid() { return m_reservations; }
    // Clears the reservation grid and centres it on the squad's position.
    void ResetReservationGrid();

    // Queries
    int32_t GetCurrentPhase() const { return m_currentPhase; }
    int32_t GetPlanIndex() const { return m_planIndex; }
    bool GetPreventRefund() const { return m_preventRefund; }
    const std::vector<uint32_t>& GetMembers() const { return m_members; }
    const std::vector<std::shared_ptr<SquadPlanState>>& GetSteps() const { return m_steps; }
    // The phase that runs, null when none.
    const SquadPlanPhase* GetPhase() const;

    void GetSyncToken(CRCBlock& block) const;
    void AppendDebugString(std::string& text) const;
    void DebugRender() const;
    // A saved game: the plan, the phase, the members and every step (the steps of a restored
    // phase are built again, not entered again).
    void SaveTo(WorldCommandWriteStream& stream) const;
    void LoadFrom(WorldCommandReadStream& stream);

private:
    void StartPhase(int32_t index);
    void BuildPhaseSteps(int32_t index);
    void DistributeEntities(const std::vector<uint32_t>& entities, size_t firstStep);
    void SyncMembers(const std::vector<uint32_t>& squadMembers);
    void AdvancePhase();
    void ClearPhaseStates();
    size_t FinishedCount() const;

    Squad& m_squad;
    int32_t m_depth;
    std::vector<std::shared_ptr<SquadPlanState>> m_steps;
    std::vector<uint32_t> m_members;
    int32_t m_currentPhase = -1;
    int32_t m_nextPhase = -1;
    std::shared_ptr<PlanStateFinished> m_finished;
    std::shared_ptr<const SquadPlanPhaseList> m_phases;
    int32_t m_planIndex = -1;
    Math::Vector2f m_referencePosition;
    Math::Vector2f m_direction;
    Target m_target;
    bool m_forced = false;
    bool m_preventRefund = false;
    SpotReservationGrid m_reservations;
};
