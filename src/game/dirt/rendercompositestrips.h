#pragma once

// The strip compositor of the ground-texture compositor. Strips are drawn by a later addition;
// this base keeps no strips and draws nothing.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/dirt/stripcompositorinterface.h"
#include "game/dirt/texturematerial.h"

namespace Dirt
{
namespace TT
{
class RenderCompositeStrips : public StripCompositorInterface
{
public:
    // The listed chunks' strip meshes follow the current heights: no chunk has one.
    void SubmitStripChunks(const std::vector<std::pair<int32_t, int32_t>>& /*chunks*/) {}
    // A chunk without a strip mesh record appends nothing and is in order (true).
    bool AppendStripChunkStats(uint32_t /*column*/, uint32_t /*row*/, std::string& /*text*/) const
    {
        return true;
    }
    const MaterialPackSet& GetStripMaterials() const { return m_stripMaterials; }

private:
    MaterialPackSet m_stripMaterials;  // the strip texture packs
};
}  // namespace TT
}  // namespace Dirt
