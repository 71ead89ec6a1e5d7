#pragma once

// The two data-condition-action keys that animation playback stores for an animation slot.

#include "engine/util/dcakey.h"

struct DcaKeyPair
{
    dca::Key first;
    dca::Key second;
};

// Whether the stored pair must be replaced: false only when both keys are equal.
inline bool DcaKeyPairDiffers(const DcaKeyPair& a, const DcaKeyPair& b)
{
    return !(b.first == a.first && b.second == a.second);
}
