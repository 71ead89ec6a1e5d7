#pragma once

// The terrain's splat compositor as the splat commands reach it: one global instance, null
// while no terrain compositor exists. The terrain implements it; tests install their own.

#include <cstdint>

#include "shared/assist/handlelist.h"

class SplatCompositorInterface
{
public:
    using Handle = ast::HandleListHandle;

    virtual ~SplatCompositorInterface() = default;

    // Stores the colour (0xAARRGGBB) in the splat the handle names; nothing when the handle is
    // not valid.
    virtual void SetSplatColour(const Handle& splat, uint32_t colour) = 0;

    // Null while no compositor exists.
    static SplatCompositorInterface* Instance();
    // The previous instance; the caller keeps ownership of both.
    static SplatCompositorInterface* SetInstance(SplatCompositorInterface* compositor);
};
