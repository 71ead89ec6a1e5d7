#pragma once

// Squad state 17: takes the squad to a dropped wargear item (an entity with a WargearDropExt)
// and has its leader pick it up. The squad walks there with the nested squad move (outer
// radius 30, inner 20) unless it is within 30 of the item already; then a chain of one
// DestinationFormationState (processor options (true, false)) walks the members onto spots
// around the item until the leader is within reach: the item's and the leader's horizontal
// sizes added (the length of the ground part of each one's scale; entities carry no scale of
// their own, so each counts as scale (1, 1, 1)). The hand-over equips the item through the
// squad and removes the drop. An item gone (taken by another squad) ends the state.
//
// Internal states: 0 "STATE_MOVE" (nested squad state 1), 1 "STATE_PICKUP".
//
// Sync token: section "SquadStatePickup": the core part, the processor's token,
// "m_itemToPickup" (0 for none).

#include <cstdint>
#include <memory>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/states/destinationformationstate.h"
#include "game/gamemod/simulation/states/modsquadparallelstateprocessor.h"
#include "game/gamemod/simulation/states/modsquadstate.h"
#include "game/gamemod/simulation/states/stateids.h"

class SquadStatePickup : public ModSquadState
{
public:
    static constexpr int32_t kStateID = SSID_Pickup;
    enum InternalState : int32_t
    {
        STATE_MOVE = 0,
        STATE_PICKUP = 1,
    };
    static constexpr float kReach = 30.0f;
    static constexpr float kInnerRadius = 20.0f;
    static constexpr float kFormationDistance = 40.0f;

    explicit SquadStatePickup(SquadController& controller);
    static std::unique_ptr<BaseState> Create(SquadController& controller);

    // The horizontal size of an entity of scale (sx, sy, sz): the length of (sx, sz).
    static float HorizontalSize(const Math::Vector3f& scale);
    // The leader takes the item when its ground distance is at most the two sizes added.
    static bool IsWithinHandOver(const Math::Vector3f& leader, float leaderSize,
                                 const Math::Vector3f& item, float itemSize);

    bool AcceptsCommand(const WorldCommand* command) const override;
    // Absorbs a pickup of the item already being picked up.
    bool HandleCommand(const WorldCommand& command, bool queued) override;
    uint32_t DefaultCommand(const Entity* target, const Math::Vector3f& position) const override;
    int32_t Begin(const WorldCommand* command) override;
    void GetSyncToken(CRCBlock& block) const override;

    // The item while it exists, else null.
    Entity* GetItem() const;
    bool IsWithinReach() const;
    const DestinationFormationState& GetFormation() const { return m_formation; }

private:
    static Entity* ReadItem(const WorldCommand& command);
    int32_t OnMove(const Event& event);
    int32_t OnPickup(const Event& event);

    DestinationFormationState m_formation;
    ModSquadParallelStateProcessor m_processor;
    uint32_t m_itemID = 0;
};
