#pragma once

// Moves an entity, or every member of a squad, onto other pathfinding planes (the occupancy
// layers its ground dynamics stands in) while its running action lasts
// (SetPathfindingPlaneAction).
//
//   <actions\ability\set_pathfinding_plane_action> { plane = "flying", behavior = "set" },
//
// "plane": "underground" 1, "aboveground" 2, "flying" 4, "campaign" 8 (any other text keeps 2);
// "behavior": "set", "add" or "remove" (any other text keeps "set"); both without regard to case.
// Entities without ground dynamics are left alone; a running action is returned for any target.

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class SetPathfindingPlaneActionInfo final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\set_pathfinding_plane_action";
    static constexpr uint32_t kAboveGround = 2;
    enum Behaviour : int32_t
    {
        B_Set = 0,
        B_Add = 1,
        B_Remove = 2,
    };

    bool Load(AttributesInterface& attributes) override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    uint32_t planeMask = kAboveGround;
    int32_t behaviour = B_Set;
};
