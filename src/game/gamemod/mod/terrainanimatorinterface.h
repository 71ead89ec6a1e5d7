#pragma once

// What the terrain actor queue asks of the terrain's animator: the data-condition-action
// actions that belong to no entity, by the id the queue gave them. Presentation implements
// it; every operation does nothing by default. Called on the in-game UI's thread only.

#include <cstdint>

#include "engine/math/matrix.h"
#include "engine/util/dcakey.h"

class TerrainAnimatorInterface
{
public:
    virtual ~TerrainAnimatorInterface() = default;

    virtual void StartAction(uint32_t /*id*/, dca::Key /*action*/,
                             const Math::Matrix43f& /*transform*/, uint8_t /*flag*/,
                             float /*delaySeconds*/)
    {
    }
    virtual void StopAction(uint32_t /*id*/) {}
    virtual void SetActionTransform(uint32_t /*id*/, const Math::Matrix43f& /*transform*/) {}
    virtual void SetActionVisible(uint32_t /*id*/, bool /*visible*/) {}
    virtual void SetActionFOWHidden(uint32_t /*id*/, bool /*hidden*/) {}
    // A parameter of the animator itself, in place for the actions started after it.
    virtual void SetParameter(dca::Key /*parameter*/, dca::Key /*value*/) {}
    virtual bool IsActionRunning(uint32_t /*id*/) const { return false; }
};
