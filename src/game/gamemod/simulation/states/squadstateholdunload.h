#pragma once

// Squad state 9: a squad whose members are holds (a transport squad) lets the squads it carries
// get out (SCMD_UnloadSquads). Internal states: 0 "STATE_MOVE" (nested squad move to the unload
// position), 1 "STATE_STOP" (nested squad stop, when no position was given and no squad named),
// 2 "STATE_DEFAULT" (the chain of one HoldUnloadState, processor options (false, false)). The
// order names a squad, a position, both, or neither (every squad of the order's player).
//
// While it runs, a repeated SCMD_UnloadSquads naming the same squad (or again none) is absorbed;
// any other order is not: the unload is asked to leave and the order takes its normal path, so a
// transport can be stopped or sent elsewhere mid-unload.
//
// Sync token: section "SquadStateHoldUnload": the core part, "Position Set", "Unload Squad ID",
// "Unload Player ID", "Squad Position x", "Squad Position y", "Squad Position z".

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/states/holdunloadstate.h"
#include "game/gamemod/simulation/states/modsquadparallelstateprocessor.h"
#include "game/gamemod/simulation/states/modsquadstate.h"
#include "game/gamemod/simulation/states/stateids.h"

class Squad;

class SquadStateHoldUnload : public ModSquadState
{
public:
    static constexpr int32_t kStateID = SSID_HoldUnload;
    enum InternalState : int32_t
    {
        STATE_MOVE = 0,
        STATE_STOP = 1,
        STATE_DEFAULT = 2,
    };

    explicit SquadStateHoldUnload(SquadController& controller);
    static std::unique_ptr<BaseState> Create(SquadController& controller);

    bool AcceptsCommand(const WorldCommand* command) const override;
    bool HandleCommand(const WorldCommand& command, bool queued) override;
    int32_t Begin(const WorldCommand* command) override;
    void AppendDebugString(std::string& text) const override;
    void GetSyncToken(CRCBlock& block) const override;
    // A saved game: the position, the squad, its player, the flag and the chain.
    std::vector<uint8_t> SaveMembers() const override;
    bool RestoreMembers(std::span<const uint8_t> bytes) override;

    // The unload payload: no data, a position, a squad, or a position and a squad. False for
    // anything else (and a position off the ground).
    struct Payload
    {
        bool hasPosition = false;
        Math::Vector3f position{0.0f, 0.0f, 0.0f};
        Squad* squad = nullptr;
        bool namesSquad = false;
    };
    static bool ReadPayload(const WorldCommand& command, Payload& out);

    // Queries
    Squad* GetSquadToUnload() const;
    uint32_t GetUnloadPlayer() const { return m_playerID; }
    const Math::Vector3f& GetPosition() const { return m_position; }
    bool IsPositionSet() const { return m_positionSet; }
    const HoldUnloadState& GetHoldUnloadState() const { return m_holdUnload; }

private:
    int32_t OnMove(const Event& event);
    int32_t OnStop(const Event& event);
    int32_t OnDefault(const Event& event);
    bool HoldsSquads() const;

    HoldUnloadState m_holdUnload;
    ModSquadParallelStateProcessor m_processor;
    Math::Vector3f m_position{0.0f, 0.0f, 0.0f};
    uint32_t m_squadID = 0;
    uint32_t m_playerID = 0;
    bool m_positionSet = false;
};
