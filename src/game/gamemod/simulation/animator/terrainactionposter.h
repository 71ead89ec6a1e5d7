#pragma once

// How simulation code reaches the terrain's animator: the starts and stops of dca actions that
// belong to no entity. The game mod installs the poster of its terrain actor queue; without
// one nothing is posted and a start answers 0. Ids come from the simulation's own counter, so
// they are the same on every machine.

#include <cstdint>

#include "engine/math/matrix.h"
#include "engine/util/dcakey.h"

class Player;

class TerrainActionPoster
{
public:
    virtual ~TerrainActionPoster() = default;

    // Starts the action at the transform for the owner (null: none); its id.
    virtual uint32_t PostStartAction(dca::Key action, const Math::Matrix43f& transform,
                                     const Player* owner) = 0;
    virtual void PostStopAction(uint32_t id) = 0;

    // Null when none is installed.
    static TerrainActionPoster* Get();
    // Null removes it. The caller keeps ownership.
    static void SetInstance(TerrainActionPoster* poster);
};
