#pragma once

// Entity state 14: carries an entity through a jump or a teleport to a target position, ordered
// with CMD_Jump and its jump data (kind 37): it turns to the landing point, waits the
// anticipation time, flies there (or is placed there by a teleport), then waits the breakdown
// time. The flight is a JumpDynamicsOverride (its arc and duration from the jump information).
// The landing point is the nearest passable point to the target, its height the terrain's;
// with none the jump goes straight to the breakdown and lands in place. A jump whose pass type
// crushes gives the entity's CrushExt that crush mode for the landing. The entity's "jump_ext"
// actions run on it as the flight (or the teleport) starts and as it lands, its
// "special_on_completion_actions" in place of "on_completion_actions" when the jump information
// asks for them; a melee leap runs its "melee_ext" leap actions instead, and the leap's target
// actions on the entity the jump command targeted, when it named one.
//
// A saved game writes the jump's start in place of the entity's position in flight. The state's
// command keeps the destination, and the saved internal state the phase: a load takes both up
// again, and the flight starts over from the start.

#include <cstdint>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/propertybags/jumpinfo.h"
#include "game/gamemod/simulation/states/jumpdynamicsoverride.h"
#include "game/gamemod/simulation/states/modentitystate.h"
#include "game/gamemod/simulation/states/stateids.h"

class Entity;
class EntityController;

class StateJump : public ModEntityState
{
public:
    static constexpr int32_t kStateID = ESID_Jump;
    enum Phase : int32_t
    {
        STATE_FACE = 0,
        STATE_FACE_DONE = 1,
        STATE_ANTICIPATION = 2,
        STATE_JUMPING = 3,
        STATE_TELEPORT = 4,
        STATE_BREAKDOWN = 5,
        STATE_WAIT = 6,  // entered without jump data: stands until asked to end
    };
    static constexpr float kMinJumpDistanceSquared = 1e-6f;

    explicit StateJump(EntityController& controller);

    // ModState
    bool AcceptsCommand(const WorldCommand* command) const override;
    void GetStateSyncValues(CRCBlock& block) const override;
    // BaseState
    void Enter(const WorldCommand* command) override;
    int32_t Begin(const WorldCommand* command) override;
    void OnRestored() override;

    // Ground or flight dynamics, and a target at least 1e-6 (squared) away.
    bool CanJumpTo(const Math::Vector2f& target) const;
    // The landing point for a target: the nearest passable point for the entity, with the
    // terrain's height there; false when there is none.
    bool SetDestination(const Math::Vector3f& target);
    // The jump the next entry without a command makes (the move state nests this state to jump
    // over an obstacle on its way); the entry takes it once.
    void SetNextJump(const Math::Vector3f& target, const JumpInfo& info);
    // Orders the entity to jump there (from its owner, at once); false when it cannot.
    static bool IssueJumpCommand(Entity& entity, const JumpInfo& info,
                                 const Math::Vector3f& target);

    const Math::Vector3f& GetJumpStartPosition() const { return m_jumpStart; }
    const Math::Vector3f& GetTargetPosition() const { return m_targetPosition; }
    // The tick the jump last began.
    int32_t GetEnterStateTick() const { return m_enterStateTick; }
    // 0 before the flight, 1 once landed.
    float GetFlightProgress() const;
    // The crush mode the jump's pass type gives (0 none).
    int32_t GetCrushMode() const { return m_crushMode; }

    // The start of the entity's running jump; false when its jump state is not active.
    static bool GetActiveJumpStart(const Entity& entity, Math::Vector3f& start);

private:
    bool ReadCommand(const WorldCommand* command);
    int32_t StartJump();
    int32_t NextAfterFacing() const;
    void FinishJump(bool teleport);
    // The start and the landing actions (see the top of the file); `jumpBagOnly` for a
    // teleport's landing, which always runs the jump bag's.
    void RunStartActions() const;
    void RunCompletionActions(bool jumpBagOnly) const;
    // Starts the flight from where the entity stands: the jump override, installed in the
    // entity's ground dynamics when it has one (which then moves it each step).
    void StartFlight();
    // One tick of the flight (the override moved by the state when no dynamics holds it); true
    // once landed.
    bool Fly();
    void EndFlight();

    Math::Vector2f m_origin;
    Math::Vector3f m_originalTarget;
    Math::Vector2f m_direction{1.0f, 0.0f};
    Math::Vector3f m_jumpStart{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_targetPosition;
    int32_t m_enterStateTick = 0;
    int32_t m_stateTime = 0;
    int32_t m_stateEndTime = 0;
    float m_distance = 0.0f;
    bool m_useMeleeLeapActions = false;
    uint32_t m_targetEntityID = 0;  // the entity the command targeted, for leap target actions
    bool m_skipFacing = false;
    bool m_landingFound = false;
    int32_t m_crushMode = 0;
    JumpInfo m_info;
    JumpDynamicsOverride m_flight;
    // Set by SetNextJump and taken by the next entry (within the same transition).
    bool m_hasNextJump = false;
    Math::Vector3f m_nextTarget;
    JumpInfo m_nextInfo;
};
