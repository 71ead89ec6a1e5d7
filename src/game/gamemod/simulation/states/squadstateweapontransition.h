#pragma once

// The squad state that sets up or packs away the members' weapons that need setting up
// (squad state 11). Other states run it as a sub-state and go on when it reports done: once no
// member is still in its weapon transition. Weapons that need setting up arrive with the
// weapons; until then no member is ever in a transition and the state is done at its first
// update.

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/states/modsquadstate.h"
#include "game/gamemod/simulation/states/stateids.h"

class SquadStateWeaponTransition : public ModSquadState
{
public:
    static constexpr int32_t kStateID = SSID_WeaponTransition;

    explicit SquadStateWeaponTransition(SquadController& controller);
    // The registry's creator.
    static std::unique_ptr<BaseState> Create(SquadController& controller);

    // Begins setting the weapons up (true) or packing them away (false); answers the internal
    // state it begins in.
    int32_t Start(bool setUp);
    bool IsSettingUp() const { return m_setUp; }
    // True once the squad has finished its transition (and while the state does not run).
    bool IsDone() const { return !IsActive() || CountMembersInTransition() == 0; }

protected:
    // "SetUp".
    void GetStateSyncValues(CRCBlock& block) const override;

private:
    enum InternalState : int32_t
    {
        IS_Transition = 0,
    };

    int32_t OnTransition(const Event& event);
    uint32_t CountMembersInTransition() const;

    bool m_setUp = true;
};
