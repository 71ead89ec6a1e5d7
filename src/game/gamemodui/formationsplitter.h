#pragma once

// The formation splitter: a move-like order for several squads to one point (SCMD_Move,
// SCMD_AttackMove, SCMD_Jump, or the default action without a facing) is replaced by one order
// per squad, each to its own slot of the group's destination formation, so that the squads do
// not pile up on one spot. Slots are handed out farthest from the group's centre first: by the
// Hungarian method when the tuning asks for it ("assign_destination_spots_optimal"), the group
// has fewer than 15 squads and there is one slot per squad; else nearest first among the
// squads that fit ("assign_destination_spots_on_priority"), or greedily. Squads left without a
// slot go to the destination itself. Squads that start within "radius_to_stagger_within" of
// one another leave one "time_to_stagger_between_squads_in_a_group" after the other; the delay
// in ticks travels in the flags of each squad's order.
//
// Runs on the thread that sends through the proxy (the main thread for the in-game interface);
// the Hungarian solver keeps shared storage, so only one split runs at a time.

#include <cstdint>
#include <vector>

#include "engine/math/hungarianmethod.h"
#include "engine/math/vector.h"

class CommandIssueProxy;
class Squad;
class WorldCommand;

// The squared distance from each squad's position to each slot.
class OptimalCostCalc : public MathAlgo::HungarianMethod::CostFunction
{
public:
    OptimalCostCalc(const std::vector<const Squad*>& squads,
                    const std::vector<Math::Vector3f>& slots);
    float Cost(uint32_t row, uint32_t column) const override;
    uint32_t Size() const override;

private:
    std::vector<const Squad*> m_squads;  // in group order
    const std::vector<Math::Vector3f>* m_slots;
};

namespace FormationSplitter
{
// The "pathfinding" tuning the splitter reads, with its defaults.
struct Settings
{
    bool optimal = true;
    bool onPriority = true;
    uint32_t staggerTicks = 15;
    float staggerRadiusSquared = 400.0f;

    // The tuning blueprint's values; the defaults without one.
    static Settings FromTuning();
};

// Where one squad goes, and after how many ticks.
struct Order
{
    const Squad* squad = nullptr;
    Math::Vector3f point;
    uint32_t stagger = 0;
};

// The orders of the squads (in group order) for the slots (farthest first), in sending order;
// squads without a slot go to `destination`.
std::vector<Order> AssignSlots(std::vector<const Squad*> squads,
                               const std::vector<Math::Vector3f>& slots,
                               const Math::Vector3f& destination, const Settings& settings);
}  // namespace FormationSplitter

// True when the command was replaced by per-squad commands, handed to proxy.SendPrepared (the
// caller then deletes the command instead of sending it); false for a command that is not split.
bool SplitSquadCommand(WorldCommand& command, bool hasFacing, CommandIssueProxy& proxy);
