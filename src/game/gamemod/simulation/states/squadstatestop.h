#pragma once

// Squad state 2: halts the squad at once. On entering, the members get one entity stop (at
// once, not through the step list); the state ends at its first update.
//
// While it runs it absorbs only another SCMD_Stop. Any other command takes its normal path, so
// an order given in the same frame right after a stop (stop, then move) is carried out.
//
// Sync token: the section "SquadStateStop" with the core part.

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/states/modsquadstate.h"
#include "game/gamemod/simulation/states/stateids.h"

class SquadStateStop : public ModSquadState
{
public:
    static constexpr int32_t kStateID = SSID_Stop;
    enum InternalState : int32_t
    {
        STATE_DEFAULT = 0,
    };

    explicit SquadStateStop(SquadController& controller);
    static std::unique_ptr<BaseState> Create(SquadController& controller);

    // True exactly for SCMD_Stop.
    bool AcceptsCommand(const WorldCommand* command) const override;
    // Absorbs SCMD_Stop; every other command goes on to the prioritiser.
    bool HandleCommand(const WorldCommand& command, bool queued) override;
    int32_t Begin(const WorldCommand* command) override;

private:
    int32_t OnDefault(const Event& event);
};
