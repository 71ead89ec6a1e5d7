#pragma once

// Entity state 16: a unit whose "health_ext" enables "unconscious_on_death" lies here instead
// of dying. Its weapons and combat are off, its squad may gather round it, the blueprint's
// unconscious actions run, and it is revived as soon as its health ratio is strictly above the
// blueprint's "health_ratio_to_revive" or a script resets its unconsciousness. A unit thrown
// while unconscious is left to the knock-back state, which hands it back here after the throw.
//
// The squad's orders and the CMD_Unconscious of GoUnconscious are made inside the step and
// carried out there (never encoded).

#include <cstdint>
#include <memory>
#include <string>

#include "game/gamemod/simulation/actions/core/actionupdater.h"
#include "game/gamemod/simulation/states/modentitystate.h"
#include "game/gamemod/simulation/states/stateids.h"

class EntityController;

class StateUnconscious : public ModEntityState
{
public:
    static constexpr int32_t kStateID = ESID_Unconscious;
    static constexpr int32_t kReviveEvent = 14;  // the game event of a revival
    enum InternalState : int32_t
    {
        STATE_DISABLING = 0,
        STATE_UNCONSCIOUS = 1,
        STATE_DYNAMICSOVERRIDE = 2,
    };

    explicit StateUnconscious(EntityController& controller);
    static std::unique_ptr<BaseState> Create(EntityController& controller);

    // The squad's queue is flushed and it stops; then CMD_Unconscious: at once when `atOnce`
    // and the current state is not busy, else through the world's command path. Nothing for a
    // null state.
    static void GoUnconscious(StateUnconscious* state, bool atOnce);

    // ModState slots
    bool EverAcceptsCommands() const override { return false; }
    bool NeedsUpdate() const override { return true; }
    // CMD_Unconscious while not in a knock-back; without a command: the health extension marks
    // the entity unconscious and it is not in a knock-back.
    bool AcceptsCommand(const WorldCommand* command) const override;
    int32_t Begin(const WorldCommand* command) override;
    void AppendDebugString(std::string& text) const override;
    // "StateUnconscious": the core part, the action updater's token.
    void GetSyncToken(CRCBlock& block) const override;

    const ActionUpdater& GetActions() const { return m_actions; }

private:
    int32_t OnDisabling(const Event& event);
    int32_t OnUnconscious(const Event& event);
    int32_t OnDynamicsOverride(const Event& event);
    void EnterUnconscious();
    void Revive(bool announce);
    // The health ratio is above the revive ratio, or the health extension is no longer
    // unconscious (a script reset it).
    bool ShouldRevive() const;
    bool HasOverrideInstalled() const;

    ActionUpdater m_actions;
};
