/*
 * Produces the count grid that placement consults, either from the terrain bytes of an impass map
 * or from a saved chunk. Both routes end with m_built set, and m_loaded tells them apart:
 * regeneration leaves it false, a successful load sets it. Load returns without an error when the
 * next chunk is not the wanted one or its grid has another size, so a caller has to look at the
 * flags to learn whether a map came out of it.
 */
#include "game/gamemod/mod/canbuildmap.h"

#include <utility>

#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/mod/impassmap.h"

namespace
{
constexpr fs::ChunkId kChunkId("CANB");
constexpr uint8_t kBarsBuilding = ImpassMap::kLand | ImpassMap::kCantBuild;
}  // namespace

void CanBuildMap::BuildFromImpassMap(const ImpassMap& impass)
{
    const auto width = static_cast<uint32_t>(impass.GetWidth());
    const auto height = static_cast<uint32_t>(impass.GetHeight());
    m_grid.Assign(width, height, 1);
    for (uint32_t y = 0; y < height; ++y)
    {
        for (uint32_t x = 0; x < width; ++x)
        {
            const auto cx = static_cast<int32_t>(x);
            const auto cy = static_cast<int32_t>(y);
            const uint8_t bits = impass.GetCell(cx, cy);
            if ((bits & kBarsBuilding) != 0)
            {
                m_grid.Set(x, y, 0);
            }
        }
    }
    m_built = true;
    m_loaded = false;
}

void CanBuildMap::Clear()
{
    m_grid.Clear();
    m_built = false;
    m_loaded = false;
}

void CanBuildMap::Save(fs::Chunky& chunky) const
{
    WriteByteGridChunk(chunky, kChunkId.Value(), kChunkVersion, "CanBuildMap", m_grid);
}

void CanBuildMap::Load(fs::Chunky& chunky, const ImpassMap& impass)
{
    // Clearing first means that an early return below, or a throw while reading, leaves an unbuilt
    // map and not the previous one.
    Clear();
    fs::Chunky::ChunkHeader next;
    if (!chunky.PeekNextChunk(next) || next.IsFolder() || next.GetId() != kChunkId ||
        next.GetVersion() != kChunkVersion)
    {
        return;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(kChunkId, kChunkVersion);
    ByteGrid grid;
    grid.Read(chunky.GetAdapter(), header.GetSize());
    // Popped before the size test, so a grid about to be dropped has still been consumed.
    chunky.PopChunk();
    if (grid.GetWidth() != static_cast<uint32_t>(impass.GetWidth()) ||
        grid.GetHeight() != static_cast<uint32_t>(impass.GetHeight()))
    {
        dbTracef("MOD -- CanBuildMap of %ux%u does not fit the impass map of %dx%d; rebuilt",
                 grid.GetWidth(), grid.GetHeight(), impass.GetWidth(), impass.GetHeight());
        return;
    }
    m_grid = std::move(grid);
    m_built = true;
    m_loaded = true;
}
