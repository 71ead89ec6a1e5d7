#pragma once

// Squad state 1: takes the squad to a destination in formation, optionally facing a point, and
// arranges the members in a destination formation on arrival. It is the last entry of the
// squad command table, and other states run it nested (kind nested, state 1) through the three
// start entries.
//
// The work runs as a chain of parallel sub-states: formation movement, destination formation,
// face-to, combat (the processor's options (false, false)). Internal states: 0 "STATE_RESTORE",
// 1 "STATE_MOVE", 2 "STATE_WEAPONTRANSITION" (nested squad state 11), 3 "STATE_WAIT".
//
// Next internal state (after every start, "STATE_RESTORE" and "STATE_WAIT"): wait while "Wait
// Ticks" run and nothing alerts the squad and no member moves (3); pack up heavy weapons first,
// the members stopped (2); else plan the move (1).
//
// A destination that becomes invalid (its object is gone) turns into a position target at its
// last position; the move is then planned again once, at the first update after that, not at
// every update.
//
// A queued move accepted while this one runs makes it end as soon as the leader has finished
// ("ExitOnLeaderFinish"), or, with "InnerRadius" above 0, once the leader is within 10 units of
// the destination (queued-move chaining), so the queued move takes over without a stop.
//
// Sync token: the section "SquadStateMove": the core part, the processor's token, "DefCmd",
// the destination, "OuterRadius", "InnerRadius", "UseDestForm", "UseFacing", "FacingPos.x",
// "FacingPos.y", "FacingPos.z", "SquadFormation", "NeedToRepassFormation", "FaceEnemiesAtDest",
// "IgnoreLeaderDestForm", "ExitOnLeaderFinish", "Wait Ticks".

#include <cstdint>
#include <memory>
#include <string>

#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/states/combatstate.h"
#include "game/gamemod/simulation/states/destinationformationstate.h"
#include "game/gamemod/simulation/states/facetostate.h"
#include "game/gamemod/simulation/states/formationmovementstate.h"
#include "game/gamemod/simulation/states/modsquadparallelstateprocessor.h"
#include "game/gamemod/simulation/states/modsquadstate.h"
#include "game/gamemod/simulation/states/stateids.h"

// What a move command asks for (ReadMoveDestination).
struct MoveDestination
{
    Target destination;
    Target facing;
    float distance = 0.0f;
    bool faceOnly = false;
    uint32_t waitTicks = 0;
};

class SquadStateMove : public ModSquadState
{
public:
    static constexpr int32_t kStateID = SSID_Move;
    enum InternalState : int32_t
    {
        STATE_RESTORE = 0,
        STATE_MOVE = 1,
        STATE_WEAPONTRANSITION = 2,
        STATE_WAIT = 3,
    };
    // Queued-move chaining: the leader this close to the destination hands over.
    static constexpr float kChainDistance = 10.0f;

    explicit SquadStateMove(SquadController& controller);
    // The registry's creator.
    static std::unique_ptr<BaseState> Create(SquadController& controller);

    // Reads the destination of a move command of payload kind 1, 3, 6, 8 or 18 (face-only
    // orders turn into a facing at the leader); false for another kind or a malformed payload.
    bool ReadMoveDestination(const WorldCommand& command, MoveDestination& out) const;

    // ModState slots
    // SCMD_Move or SCMD_Face from the owner (or in a campaign) to a mobile squad, with a
    // readable destination that is set and, unless face-only, not the squad itself.
    bool AcceptsCommand(const WorldCommand* command) const override;
    // A queued move this state accepts sets "ExitOnLeaderFinish" (once) and plans again; never
    // consumes the command.
    bool HandleCommand(const WorldCommand& command, bool queued) override;
    uint32_t DefaultCommand(const Entity* target, const Math::Vector3f& position) const override;
    // SCMD_Move from the owner to this squad with a kind-18 payload: the destination, distance 0.
    std::unique_ptr<WorldCommand> ReissueCommand() const override;
    int32_t Begin(const WorldCommand* command) override;
    void AppendDebugString(std::string& text) const override;
    void GetSyncToken(CRCBlock& block) const override;
    // A state restored without its order (read into a fresh state) takes the destination from
    // the saved command again and plans the move at its next update.
    void OnRestored() override;
    // The move under way: its settings, its sub-states and the processor's groups. Bytes that
    // do not read whole leave the move to be planned again from its command.
    std::vector<uint8_t> SaveMembers() const override;
    bool RestoreMembers(std::span<const uint8_t> bytes) override;
    // The next move starts from what the last one left (its virtual leaders among them), so a
    // saved game keeps the members of a move that is not running too.
    bool KeepsMembersWhenIdle() const override { return true; }

    // Start entries (also for other states' nested moves): each stores its values, clears
    // "NeedToRepassFormation", "ExitOnLeaderFinish" and "SquadFormation", begins the state and
    // answers the internal state it runs in (NO_TRANSITION when it ended at once).
    // Distance d: radii (d, max(d - 7, 0)) when d > 1, else (30, 20); destination formation on,
    // facing enemies at the destination.
    int32_t StartMoveDistance(const Target& target, float distance, uint32_t waitTicks);
    // The radii as given; no destination formation, no facing.
    int32_t StartMoveRadii(const Target& target, float outerRadius, float innerRadius,
                           uint32_t waitTicks);
    // Radii as StartMoveDistance; faces the position; destination formation on.
    int32_t StartMoveFacing(const Math::Vector3f& facing, const Target& target, float distance,
                            bool ignoreLeader, uint32_t waitTicks);

    // Queries
    const Target& GetDestination() const { return m_destination; }
    float GetOuterRadius() const { return m_outerRadius; }
    float GetInnerRadius() const { return m_innerRadius; }
    bool GetUseDestForm() const { return m_useDestForm; }
    bool GetUseFacing() const { return m_useFacing; }
    const Math::Vector3f& GetFacingPos() const { return m_facingPos; }
    bool GetFaceEnemiesAtDest() const { return m_faceEnemiesAtDest; }
    bool GetIgnoreLeaderDestForm() const { return m_ignoreLeaderDestForm; }
    bool GetExitOnLeaderFinish() const { return m_exitOnLeaderFinish; }
    uint32_t GetWaitTicks() const { return m_waitTicks; }
    const FormationMovementState& GetFormationMovement() const { return m_formationMovement; }
    const DestinationFormationState& GetDestinationFormation() const
    {
        return m_destinationFormation;
    }
    const FaceToState& GetFaceTo() const { return m_faceTo; }
    // How many times the move was planned since it was started (for tests of the replanning
    // rule).
    uint32_t GetPlanCount() const { return m_planCount; }

private:
    // Stores the values of a command's destination as Begin chooses them (no start).
    void StoreDestination(const MoveDestination& read);
    // Stores the common part of every start and begins the state.
    int32_t BeginStart();
    int32_t ChooseNextState();
    bool MustWait();
    void PlanMove();
    void ApplyPreserveSpots();
    bool IsQueuedMoveChaining() const;
    // The formation movement's leader, else the squad's.
    const Entity* GetLeader() const;
    // Turns a destination whose object is gone into a position; true when it did.
    bool KeepDestinationPosition();

    // Handlers of the internal states
    int32_t OnRestore(const Event& event);
    int32_t OnMove(const Event& event);
    int32_t OnWeaponTransition(const Event& event);
    int32_t OnWait(const Event& event);
    int32_t UpdateMove();
    // Squad events 5 and 16 while the destination formation is used.
    void OnSquadEvent(const Event& event);

    FormationMovementState m_formationMovement;
    FaceToState m_faceTo;
    DestinationFormationState m_destinationFormation;
    CombatState m_combat;
    ModSquadParallelStateProcessor m_processor;
    bool m_defCmd = false;
    Target m_destination;
    float m_outerRadius = 0.0f;
    float m_innerRadius = 0.0f;
    bool m_useDestForm = false;
    bool m_hasSquadFormation = false;
    bool m_needToRepassFormation = false;
    bool m_faceEnemiesAtDest = false;
    bool m_ignoreLeaderDestForm = false;
    bool m_exitOnLeaderFinish = false;
    bool m_useFacing = false;
    Math::Vector3f m_facingPos{0.0f, 0.0f, 0.0f};
    uint32_t m_waitTicks = 0;
    // Bookkeeping of the state machine, not of the order
    bool m_starting = false;  // a start entry runs: Begin answers ChooseNextState
    bool m_replanPending = false;
    uint32_t m_planCount = 0;
};
