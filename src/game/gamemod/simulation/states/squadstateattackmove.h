#pragma once

// Squad state 12: moves a squad to a destination but stops to fight whatever enemy it meets on
// the way, then goes on. It only decides which nested state runs: 0 "STATE_MOVING" (squad
// move), 1 "STATE_WEAPONTRANSITION" (packs heavy weapons up, mode "from attack"), 2
// "STATE_COMBAT" (the squad combat state on the target found). Only squads with a combat
// behaviour have it.
//
// Choosing (at the start and whenever a nested state finishes without an exit request): a
// target found by stance -> fight; else set-up weapons not all packed -> pack up; else move.
// While moving, each scan turn of the squad (its close-enemy scan phase 0) looks for a target
// and ends the move when there is one; the move's end with a target chooses again, without one
// (the destination reached) ends the state.
//
// Sync token: the section "SquadStateAttackMove": the core part, the destination, "Move Start"
// x/y/z, "MoveWaitTicks", "OuterAP", "Transition".

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/states/modsquadstate.h"
#include "game/gamemod/simulation/states/stateids.h"

class SquadStateAttackMove : public ModSquadState
{
public:
    static constexpr int32_t kStateID = SSID_AttackMove;
    enum InternalState : int32_t
    {
        STATE_MOVING = 0,
        STATE_WEAPONTRANSITION = 1,
        STATE_COMBAT = 2,
    };
    // The facing point of a move with a facing target lies this far beyond the destination.
    static constexpr float kFacingReach = 10.0f;

    explicit SquadStateAttackMove(SquadController& controller);
    static std::unique_ptr<BaseState> Create(SquadController& controller);

    // SCMD_AttackMove for a mobile squad with a payload of kind 1, 4, 6, 7, 8 or 19.
    bool AcceptsCommand(const WorldCommand* command) const override;
    // An unqueued order read while the nested move is not running replaces the destination.
    bool HandleCommand(const WorldCommand& command, bool queued) override;
    std::unique_ptr<WorldCommand> ReissueCommand() const override;
    // SCMD_AttackMove for a target or a position when the squad has a move-type extension, the
    // pathfinding tuning makes attack-moves the default ("is_attack_move_default") and the
    // squad can move, unless an unconscious member makes it hunker; else 0.
    uint32_t DefaultCommand(const Entity* target, const Math::Vector3f& position) const override;
    int32_t Begin(const WorldCommand* command) override;
    void AppendDebugString(std::string& text) const override;
    // Saved members: the destination, its facing and reach, the move's start, the wait ticks
    // and the weapon transition mode. A save without them (an older one) takes the destination
    // from the saved order again.
    std::vector<uint8_t> SaveMembers() const override;
    bool RestoreMembers(std::span<const uint8_t> bytes) override;
    void OnRestored() override;
    void GetSyncToken(CRCBlock& block) const override;

    const Target& GetDestination() const { return m_destination; }
    uint32_t GetMoveWaitTicks() const { return m_moveWaitTicks; }
    int32_t GetTransition() const { return m_transition; }

private:
    struct Destination
    {
        Target destination;
        Target facing;
        float distance = -1.0f;
        uint32_t flags = 0;
    };
    bool ReadAttackMoveDestination(const WorldCommand& command, Destination& out) const;
    int32_t Choose();
    Target FindTarget() const;

    int32_t OnMoving(const Event& event);
    int32_t OnWeaponTransition(const Event& event);
    int32_t OnCombat(const Event& event);

    Target m_destination;
    Math::Vector3f m_moveStart{0.0f, 0.0f, 0.0f};
    float m_outerAP = -1.0f;
    Target m_facing;
    uint32_t m_moveWaitTicks = 0;
    int32_t m_transition = 0;
    bool m_membersRestored = false;  // set by RestoreMembers for the OnRestored that follows
};
