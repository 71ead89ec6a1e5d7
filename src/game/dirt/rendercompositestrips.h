#pragma once

// The strip compositor of the ground-texture compositor. Strips are drawn by a later addition;
// this base keeps no strips and draws nothing.

#include "game/dirt/stripcompositorinterface.h"

namespace Dirt
{
namespace TT
{
class RenderCompositeStrips : public StripCompositorInterface
{
};
}  // namespace TT
}  // namespace Dirt
