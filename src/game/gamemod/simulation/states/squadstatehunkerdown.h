#pragma once

// Squad state 16: the idle state of a squad that must hunker down because an unconscious
// member requires it (SquadHasHunkeringUnconsciousMember). It runs the idle state nested and,
// while some member is conscious, uses the medkit ability every "revival_delay_time" of the
// combat tuning. It ends once no member is unconscious.
//
// The medkit is the ability blueprint kMedkitAbility. When the blueprint database does not hold
// it, the squad hunkers without it and one content warning says so (once per state).
//
// Sync token: the section "SquadStateHunkerDown" with the core part.

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/states/modsquadstate.h"
#include "game/gamemod/simulation/states/stateids.h"

class SquadStateHunkerDown : public ModSquadState
{
public:
    static constexpr int32_t kStateID = SSID_HunkerDown;
    static constexpr const char* kMedkitAbility =
        "Ability/campaign/playable/race_ordovar/ODV_Medkit";
    enum InternalState : int32_t
    {
        STATE_IDLE = 0,
    };

    explicit SquadStateHunkerDown(SquadController& controller);
    static std::unique_ptr<BaseState> Create(SquadController& controller);

    // False for any command but SCMD_HunkerDown; for it and for none, whether an unconscious
    // member makes the squad hunker.
    bool AcceptsCommand(const WorldCommand* command) const override;
    // Passes the command to the nested idle state; false when it does not run.
    bool HandleCommand(const WorldCommand& command, bool queued) override;
    int32_t Begin(const WorldCommand* command) override;

    int32_t GetMedkitCountdown() const { return m_medkitCountdown; }
    bool HasWarnedMissingMedkit() const { return m_warnedMissingMedkit; }

private:
    int32_t OnIdle(const Event& event);
    // One SCMD_Ability of the squad's owner naming the medkit, into the step list; false when
    // the blueprint is missing.
    bool OrderMedkit();
    static int32_t GetRevivalDelay();

    int32_t m_medkitCountdown = 0;
    bool m_warnedMissingMedkit = false;
};
