#pragma once

// Pushes units away from the executer: each entity of the target (an entity, or every member
// of a squad) that stands within a radius drawn from [min_radius, max_radius] of the owner
// entity is ordered to evacuate to a point just beyond that radius, straight away from the
// owner (towards +z for an entity exactly on it), snapped to the path grid.
//
//   <actions\ability\evacuate_from> { min_radius = 2, max_radius = 6 },
//
// A "min_radius" above "max_radius" is a content message; the maximum then becomes the
// minimum. Both radii 0 refuse every target.

#include <memory>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class EvacuateFromAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\evacuate_from";
    static constexpr const char* kInvalidRadii = "evacuate_from_action has invalid min/max radii";

    bool Load(AttributesInterface& attributes) override;
    bool CheckOwner(const ConstOwnerPointer&) const override { return false; }
    // Not both radii 0, an entity or squad target, an entity owner.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    // Where an entity at `position` with the half extents (a, b) is sent from `centre` for the
    // radius; false when it stands farther than the radius.
    static bool EvacuationPoint(const Math::Vector2f& centre, const Math::Vector2f& position,
                                float radius, float extentA, float extentB, Math::Vector3f& out);

    float minRadius = 0.0f;
    float maxRadius = 1.0f;
};
