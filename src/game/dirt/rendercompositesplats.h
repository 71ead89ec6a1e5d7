#pragma once

// The splat compositor of the ground-texture compositor. Splats are drawn by a later addition;
// this base keeps no splats: it answers the splat commands by doing nothing and draws nothing.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/dirt/texturematerial.h"
#include "shared/renderanim/splatcompositorinterface.h"

namespace Dirt
{
namespace TT
{
class RenderCompositeSplats : public SplatCompositorInterface
{
public:
    // The listed chunks' splat meshes follow the current heights: no chunk has one.
    void SubmitSplatChunks(const std::vector<std::pair<int32_t, int32_t>>& /*chunks*/) {}
    // A chunk without a splat mesh record appends nothing and is in order (true).
    bool AppendSplatChunkStats(uint32_t /*column*/, uint32_t /*row*/, std::string& /*text*/) const
    {
        return true;
    }
    const MaterialPackSet& GetSplatMaterials() const { return m_splatMaterials; }

private:
    MaterialPackSet m_splatMaterials;  // the splat texture packs
};
}  // namespace TT
}  // namespace Dirt
