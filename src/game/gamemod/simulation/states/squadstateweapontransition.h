#pragma once

// Squad state 11: sets up or packs up the squad's heavy weapons (those with a set-up or
// tear-down time). It never takes a command; outer states run it nested and choose its
// internal state with SelectWeaponTransition before it runs:
// - mode 1 (to attack): the squad has set-up weapons and all are packed: they are allowed to
//   set up, and the state runs "STATE_HEAVYWEAPON_TOATTACK", which ends at its first update;
// - mode 2 (from attack): the squad has set-up weapons and some is not packed: they are held
//   torn down, and the state runs "STATE_HEAVYWEAPON_FROMATTACK" until every one is packed;
// - otherwise nothing runs (NO_TRANSITION), and the outer state hears at its next update that
//   the nested state is done.
//
// Sync token: the section "SquadStateWeaponTransition" with the core part.

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/states/modsquadstate.h"
#include "game/gamemod/simulation/states/stateids.h"

class SquadStateWeaponTransition : public ModSquadState
{
public:
    static constexpr int32_t kStateID = SSID_WeaponTransition;
    enum InternalState : int32_t
    {
        STATE_HEAVYWEAPON_TOATTACK = 0,
        STATE_HEAVYWEAPON_FROMATTACK = 1,
    };
    enum Mode : int32_t
    {
        MODE_ToAttack = 1,
        MODE_FromAttack = 2,
    };

    explicit SquadStateWeaponTransition(SquadController& controller);
    // The registry's creator.
    static std::unique_ptr<BaseState> Create(SquadController& controller);

    // Begins the transition the mode calls for (above); answers its internal state, or
    // NO_TRANSITION when there is nothing to do (the state then does not run).
    int32_t SelectWeaponTransition(int32_t mode);

    // Begin answers the internal state SelectWeaponTransition chose, else NO_TRANSITION.
    int32_t Begin(const WorldCommand* command) override;

private:
    int32_t OnToAttack(const Event& event);
    int32_t OnFromAttack(const Event& event);

    int32_t m_selected = NO_TRANSITION;
};
