#pragma once

// Squad state 8: a squad inside a hold gets out and forms up at a destination (SCMD_Unload with
// unload data, kind 21). Internal states, registered 0, 2, 1: 0 "STATE_UNLOAD" (the chain of one
// UnloadState, processor options (true, false)), 2 "STATE_RESTORE" (decides after a saved game
// is loaded), 1 "STATE_MOVE" (nested squad move to the destination). The order normally comes
// from the hold, which has let the squad out already (holdable state 3, unloading); a squad that
// its player orders out while it is still held is let out by the hold first, without a second
// order. Once the chain is done the squad's hold is cleared and every member is selectable.
//
// Sync token: section "SquadStateUnload": the core part, the processor's token, "Position x",
// "Position y", "Position z".

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/states/modsquadparallelstateprocessor.h"
#include "game/gamemod/simulation/states/modsquadstate.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/unloadstate.h"

class Entity;

class SquadStateUnload : public ModSquadState
{
public:
    static constexpr int32_t kStateID = SSID_Unload;
    enum InternalState : int32_t
    {
        STATE_UNLOAD = 0,
        STATE_MOVE = 1,
        STATE_RESTORE = 2,
    };

    explicit SquadStateUnload(SquadController& controller);
    static std::unique_ptr<BaseState> Create(SquadController& controller);

    bool AcceptsCommand(const WorldCommand* command) const override;
    int32_t Begin(const WorldCommand* command) override;
    void GetSyncToken(CRCBlock& block) const override;
    // A saved game: the payload, the position and the chain.
    std::vector<uint8_t> SaveMembers() const override;
    bool RestoreMembers(std::span<const uint8_t> bytes) override;

    const UnloadData& GetPayload() const { return m_payload; }
    const UnloadState& GetUnloadState() const { return m_unload; }

private:
    int32_t OnUnload(const Event& event);
    int32_t OnRestore(const Event& event);
    int32_t OnMove(const Event& event);
    Entity* GetHold() const;

    UnloadState m_unload;
    ModSquadParallelStateProcessor m_processor;
    UnloadData m_payload;
    Math::Vector3f m_position{0.0f, 0.0f, 0.0f};
};
