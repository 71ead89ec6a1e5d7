#pragma once

// Entity state 12: a unit put out of control by the out-of-control action careers along a
// curved run, either at a unit it picked near its path (an OOCTargetExt) or along a random arc,
// crushing friend and foe in its way, and dies when the run is over. No order starts it and none
// reaches past it: every order offered while it runs is swallowed, but for the death order that
// the kill at the end of the run sends, which the death state takes.
//
// While it runs, a unit of a right-of-way priority above 1 clears the way ahead of it every
// update (RightOfWay::DoRightOfWay). The start shows the unit's "kicker" to its owner.
//
// Each completion of the unit's dynamics decides: still moving, run again (while "min_ooc_time"
// has not passed: another target or arc), or end the run (the "end_of_path_actions", then the
// kill). A unit for which no run could be started is marked for death; its next update ends it,
// so a unit whose dynamics never completes does not stay out of control for ever.
//
// Draws: 'OOCT' per candidate target in id order and 'OOCI' for the pick; 'OOCP' three times for
// a random run (curvature, length, side).
//
// Sync token: section "StateOutOfControl": the core part, "ForceDeath".

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/corvane/controller/modevent.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/states/modentitystate.h"
#include "game/gamemod/simulation/states/stateids.h"

class Entity;
class EntityController;
class SimPath;
struct OutOfControlInfo;

// An arc from `start` heading `direction` through `target`: its radius, turn angle and side
// (true: turning to the side of (d.z, -d.x)). False when the target is the start, straight
// ahead or behind (sin below 0.0001), or the arc is tighter than `minRadius`.
struct RunArc
{
    float radius = 0.0f;
    float angle = 0.0f;
    bool side = false;
};
bool ArcThroughPoint(const Math::Vector2f& target, const Math::Vector2f& direction,
                     const Math::Vector2f& start, float minRadius, RunArc& out);

class StateOutOfControl : public ModEntityState, public ModEventObserver
{
public:
    static constexpr int32_t kStateID = ESID_OutOfControl;
    static constexpr int32_t STATE_MOVING = 0;
    // RunStatus answers.
    enum RunStatusCode : int32_t
    {
        RS_Moving = 0,
        RS_RunAgain = 1,
        RS_Blocked = 2,
        RS_Done = 3,
    };
    // Flags of the run's path points.
    static constexpr uint32_t kRunPointKind = 2;
    static constexpr uint32_t kPostureChangeKind = 0x1000A;
    static constexpr uint32_t kPostureChangeEntry = 10;
    static constexpr uint32_t kEndOfRunFlag = 0x10;
    // The candidates' collision mask. The start sends the kicker event (kGameEventKickerMessage)
    // with the unit's "kicker" values.
    static constexpr uint32_t kTargetMask = 0x40000;

    explicit StateOutOfControl(EntityController& controller);
    ~StateOutOfControl() override;
    static std::unique_ptr<BaseState> Create(EntityController& controller);

    // ModState
    bool AcceptsCommand(const WorldCommand*) const override { return false; }
    // Every order is swallowed but the unit's own death, which the death state takes.
    bool HandleCommand(const WorldCommand& command, bool queued) override;
    // The action's entry (no command): "min_ooc_time" ticks, then STATE_MOVING. With a command:
    // no transition.
    int32_t Begin(const WorldCommand* command) override;
    void GetSyncToken(CRCBlock& block) const override;
    std::vector<uint8_t> SaveMembers() const override;
    bool RestoreMembers(std::span<const uint8_t> bytes) override;
    void OnRestored() override;

    // ModEventObserver: the unit's dynamics completed a step.
    void OnModEvent(const ModEvent& event) override;

    // The state of the run.
    int32_t RunStatus() const;
    // The end of the run: the end actions, then the kill.
    void EndOutOfControl();

    // Runs, for the unit's current position and heading; false leaves `path` as it was.
    static bool PickTargetRun(Entity& entity, SimPath& path);
    static bool PickRandomRun(Entity& entity, SimPath& path);
    // The picked run target, null when none qualifies (draws as above).
    static Entity* FindRunTarget(const Entity& runner, const Math::Vector2f& position,
                                 const Math::Vector2f& heading, const OutOfControlInfo& values,
                                 bool posture);
    // The points of an arc of radius `radius` turning `angle` at `speed`; false (the path cut
    // back) when fewer than two points lie inside the world.
    static bool ArcPath(SimPath& path, float radius, float speed, float angle, bool side,
                        const Math::Vector2f& start, const Math::Vector2f& direction, bool posture);

    // Queries
    bool IsForceDeath() const { return m_forceDeath; }
    int32_t GetMinTicksLeft() const { return m_minTicksLeft; }

private:
    int32_t OnMoving(const Event& event);
    void EnterMoving();
    bool BuildRun(SimPath& path);
    void Attach();
    void Detach();

    bool m_forceDeath = false;
    int32_t m_minTicksLeft = 0;
    bool m_attached = false;
    bool m_ended = false;  // EndOutOfControl ran
};
