#pragma once

// Two small services of the HUD: what lies under the pointer (the blueprint of the hovered
// unit and the ground point, for the tooltips and the minimap), and the heading of an object on
// the ground plane (the minimap turns its unit and camera markers by it). Main thread.

#include "engine/math/matrix.h"
#include "engine/math/vector.h"

class NewSelectionCL;
class PropertyBagGroup;
class UIExtInfo;

struct HoverInfo
{
    // The hovered object's blueprint, null for none.
    const PropertyBagGroup* blueprint = nullptr;
    // Its UI data, null without.
    const UIExtInfo* uiInfo = nullptr;
    // The ground point under the pointer; the origin when unknown.
    Math::Vector3f position;
    // The blueprint came from the interface's object registry, not from the hovered object.
    bool fromRegistry = false;
    bool hasPosition = false;
};

// The hovered unit's blueprint (the selection's hover), then the ground point under the pointer
// when it lies inside the world rectangle.
void FillHoverInfo(NewSelectionCL& selection, HoverInfo& out);

// The angle in radians in [0, 2 pi) of the transform's forward axis on the ground plane, from
// +z towards +x; a vertical forward axis uses the up axis instead. 0 for an axis of no
// horizontal length.
float GetGroundHeading(const Math::Matrix43f& transform);
