#pragma once

// The terrain's strip compositor as the game reaches it. Strips are drawn on the ground by a
// later addition; until then the interface has no operations of its own.

class StripCompositorInterface
{
public:
    virtual ~StripCompositorInterface() = default;
};
