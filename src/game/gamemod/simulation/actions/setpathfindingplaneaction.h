#pragma once

// The running plane change of SetPathfindingPlaneActionInfo. Stop undoes it on the same
// entities, those that still exist: after "set" they go back to the above-ground plane (not to
// what they had before), after "add" the planes are removed, after "remove" added back.

#include <cstdint>
#include <vector>

#include "game/gamemod/simulation/actions/actioncommand.h"

class SetPathfindingPlaneAction final : public ActionCommand
{
public:
    // Applies the change to the target's entities with ground dynamics.
    SetPathfindingPlaneAction(const Target& owner, const Target& target, uint32_t planeMask,
                              int32_t behaviour);

    void Stop() override;
    const char* GetName() const override { return "SetPathfindingPlaneAction"; }

private:
    uint32_t m_planeMask;
    int32_t m_behaviour;
    std::vector<uint32_t> m_entities;  // ids of the entities changed
    bool m_stopped = false;
};
