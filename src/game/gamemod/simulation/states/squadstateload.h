#pragma once

// Squad state 7: the squad walks to a hold and its members enter it (SCMD_Load). Internal
// states: 0 "STATE_MOVE" (nested squad move, radii 5 and 5, to the free hold slot nearest the
// squad pushed out 5 m, else the hold; a mobile hold is followed), 1 "STATE_LOAD" (the chain of
// one LoadState, processor options (true, true)). Near the hold (a member within 5 m of the
// approach point) the squad reserves the hold; the hold is told the squad has loaded once no
// member is left outside. Members still outside when "max_load_seconds" have passed are loaded
// at once. A hold that is lost or no longer enterable cancels the reservation and releases the
// members from their garrison states.
//
// Payloads: single-target data naming an entity or a squad (the hold, facing (1, 0)), or load
// data (kind 20: target, facing, and an overload flag honoured only where the match allows
// cheats).
//
// Sync token: section "SquadStateLoad": the core part, the processor's token, "Timer", "Hold ID",
// "Facing x", "Facing y", "Overload".

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/states/loadstate.h"
#include "game/gamemod/simulation/states/modsquadparallelstateprocessor.h"
#include "game/gamemod/simulation/states/modsquadstate.h"
#include "game/gamemod/simulation/states/stateids.h"

class Entity;

class SquadStateLoad : public ModSquadState
{
public:
    static constexpr int32_t kStateID = SSID_Load;
    enum InternalState : int32_t
    {
        STATE_MOVE = 0,
        STATE_LOAD = 1,
    };
    static constexpr float kApproachRadius = 5.0f;

    explicit SquadStateLoad(SquadController& controller);
    static std::unique_ptr<BaseState> Create(SquadController& controller);

    bool AcceptsCommand(const WorldCommand* command) const override;
    // While the hold lists the squad as entering: every order but SCMD_UnloadSquads is absorbed.
    bool HandleCommand(const WorldCommand& command, bool queued) override;
    uint32_t DefaultCommand(const Entity* target, const Math::Vector3f& position) const override;
    int32_t Begin(const WorldCommand* command) override;
    void AppendDebugString(std::string& text) const override;
    void GetSyncToken(CRCBlock& block) const override;
    // A saved game: the hold, the approach, facing, deadline and overload, the chain.
    std::vector<uint8_t> SaveMembers() const override;
    bool RestoreMembers(std::span<const uint8_t> bytes) override;

    struct Payload
    {
        Entity* hold = nullptr;
        Math::Vector2f facing{1.0f, 0.0f};
        bool overload = false;
    };
    // False for another payload kind or one naming no hold.
    static bool ReadPayload(const WorldCommand& command, Payload& out);

    Entity* GetHold() const;
    int32_t GetDeadline() const { return m_deadline; }
    const LoadState& GetLoadState() const { return m_load; }

private:
    int32_t OnMove(const Event& event);
    int32_t OnLoad(const Event& event);
    bool CanStillEnter() const;
    bool IsNearApproach() const;
    void CancelLoad();

    LoadState m_load;
    ModSquadParallelStateProcessor m_processor;
    uint32_t m_holdID = 0;
    Target m_approach;
    Math::Vector2f m_facing{1.0f, 0.0f};
    int32_t m_deadline = 0;
    bool m_overload = false;
};
