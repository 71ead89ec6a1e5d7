#pragma once

// The splat compositor of the ground-texture compositor. Splats are drawn by a later addition;
// this base keeps no splats: it answers the splat commands by doing nothing and draws nothing.

#include "shared/renderanim/splatcompositorinterface.h"

namespace Dirt
{
namespace TT
{
class RenderCompositeSplats : public SplatCompositorInterface
{
public:
    void SetSplatColour(const Handle& /*splat*/, uint32_t /*colour*/) override {}
};
}  // namespace TT
}  // namespace Dirt
