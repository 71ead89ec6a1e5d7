#pragma once

// Squad state 4: takes the squad to a strategic point and has its members capture it, one at a
// time. Made only for squads whose blueprint has "squad_capture_strategic_point_ext".
//
// Internal states: 0 "STATE_MOVE" (nested squad state 1: the move to the point, outer radius
// max(r - 1, 1), inner radius 1, where r is the point's "secure_radius"), 1 "STATE_CAPTURE" (the
// chain of one CaptureState, processor options (true, false)). The squad is in range when some
// member stands within r of the point.
//
// In "STATE_CAPTURE" an exit request does not end the state by itself: the state goes on while
// the chain works and relies on the processor to finish.
//
// Sync token: section "SquadStateCapture": the core part, the processor's token, "EntToCapID"
// (0 without a point).
//
// A saved game keeps, while the state runs, the point, its radius, the capture sub-state's
// groups and the processor's members, so a loaded capture goes on where it stood.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "game/gamemod/simulation/states/capturestate.h"
#include "game/gamemod/simulation/states/modsquadparallelstateprocessor.h"
#include "game/gamemod/simulation/states/modsquadstate.h"
#include "game/gamemod/simulation/states/stateids.h"

class SquadStateCapture : public ModSquadState
{
public:
    static constexpr int32_t kStateID = SSID_Capture;
    enum InternalState : int32_t
    {
        STATE_MOVE = 0,
        STATE_CAPTURE = 1,
    };
    static constexpr float kDefaultSecureRadius = 15.0f;

    explicit SquadStateCapture(SquadController& controller);
    static std::unique_ptr<BaseState> Create(SquadController& controller);

    // SCMD_Capture or SCMD_DefaultAction with a single entity target the squad may capture
    // (visibility checked).
    bool AcceptsCommand(const WorldCommand* command) const override;
    // Absorbs a capture (or default action) of the point already being captured.
    bool HandleCommand(const WorldCommand& command, bool queued) override;
    uint32_t DefaultCommand(const Entity* target, const Math::Vector3f& position) const override;
    int32_t Begin(const WorldCommand* command) override;
    void AppendDebugString(std::string& text) const override;
    void GetSyncToken(CRCBlock& block) const override;
    std::vector<uint8_t> SaveMembers() const override;
    bool RestoreMembers(std::span<const uint8_t> bytes) override;

    Entity* GetPoint() const;
    float GetCaptureRadius() const { return m_captureRadius; }
    const CaptureState& GetCaptureState() const { return m_capture; }

private:
    // The point entity of a capture command, null for another command or payload.
    static const Entity* ReadPoint(const WorldCommand& command);
    bool IsInRange() const;
    int32_t OnMove(const Event& event);
    int32_t OnCapture(const Event& event);
    // The saved record: the point, its radius, the sub-state and the processor.
    void WriteMembers(WorldCommandWriteStream& stream) const;

    uint32_t m_pointID = 0;
    CaptureState m_capture;
    ModSquadParallelStateProcessor m_processor;
    float m_captureRadius = kDefaultSecureRadius;
};
