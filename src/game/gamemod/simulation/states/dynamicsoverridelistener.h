#pragma once

// Told by the knock-back and slide overrides when the entity they move was pushed elsewhere:
// they have shifted all their positions by the offset first.

#include "engine/math/vector.h"

class DynamicsOverride;

class DynamicsOverrideListener
{
public:
    virtual ~DynamicsOverrideListener() = default;
    virtual void OnOverrideDisplaced(DynamicsOverride& override, const Math::Vector3f& position,
                                     const Math::Vector3f& offset) = 0;
};
