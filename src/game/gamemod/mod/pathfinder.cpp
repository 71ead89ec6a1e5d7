#include "game/gamemod/mod/pathfinder.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"

namespace
{
float Distance(float ax, float az, float bx, float bz)
{
    const float dx = bx - ax;
    const float dz = bz - az;
    return std::sqrt(dx * dx + dz * dz);
}
}  // namespace

int32_t Pathfinder::FindPath(const Math::Vector2f& from, const Math::Vector2f& target, int32_t size,
                             uint8_t mask, std::vector<ImpassMap::Cell>& path) const
{
    path.clear();
    const ImpassMap::Cell start = m_map.WorldToCell(from.x, from.y);
    const ImpassMap::Cell end = m_map.WorldToCell(target.x, target.y);
    if (!m_map.Contains(start) || !m_map.Contains(end))
    {
        return kPathNotFound;
    }
    // The grid line between the two cells, one cell per step along the longer axis.
    const int32_t dx = std::abs(end.x - start.x);
    const int32_t dy = std::abs(end.y - start.y);
    const int32_t stepX = start.x < end.x ? 1 : -1;
    const int32_t stepY = start.y < end.y ? 1 : -1;
    int32_t error = dx - dy;
    ImpassMap::Cell cell = start;
    while (true)
    {
        if (!m_map.IsFootprintPassable(cell, size, mask))
        {
            path.clear();
            return kPathNotFound;
        }
        path.push_back(cell);
        if (cell == end)
        {
            return kPathFound;
        }
        const int32_t twice = 2 * error;
        if (twice > -dy)
        {
            error -= dy;
            cell.x += stepX;
        }
        if (twice < dx)
        {
            error += dx;
            cell.y += stepY;
        }
    }
}

float Pathfinder::PathLength(const std::vector<ImpassMap::Cell>& path, const Math::Vector2f& start,
                             const Math::Vector2f& end) const
{
    if (path.size() < 2)
    {
        return 0.0f;
    }
    float length = 0.0f;
    float x = start.x;
    float z = start.y;
    for (size_t i = 1; i + 1 < path.size(); ++i)
    {
        float cx = 0.0f;
        float cz = 0.0f;
        m_map.CellCentre(path[i], cx, cz);
        length += Distance(x, z, cx, cz);
        x = cx;
        z = cz;
    }
    return length + Distance(x, z, end.x, end.y);
}

// A pass type's test over the impass map: a mover of the mask enters a cell that leaves one of
// its bits unbarred.
class Pathfinder::MaskPassable final : public pathmap::IsPassable
{
public:
    MaskPassable(const ImpassMap& map, uint8_t mask) : m_map(map), m_mask(mask) {}
    bool Passable(int32_t x, int32_t y) const override
    {
        return (m_mask & static_cast<uint8_t>(~m_map.GetCell(x, y))) != 0;
    }

private:
    const ImpassMap& m_map;
    uint8_t m_mask;
};

Pathfinder::Pathfinder(const ImpassMap& map, std::vector<uint8_t> passMasks)
    : m_map(map), m_passMasks(std::move(passMasks))
{
    if (m_passMasks.empty())
    {
        m_passMasks.push_back(ImpassMap::kLand);
    }
    for (const uint8_t mask : m_passMasks)
    {
        m_passable.push_back(std::make_unique<MaskPassable>(m_map, mask));
    }
}

Pathfinder::~Pathfinder() = default;

PreciseMap::PassTypes Pathfinder::PassTypes() const
{
    PreciseMap::PassTypes types;
    for (const auto& passable : m_passable)
    {
        types.push_back(passable.get());
    }
    return types;
}

void Pathfinder::MakeGrids()
{
    m_sparseGrid = std::make_unique<SparseGrid>(m_precise.GetHeight(), m_precise.GetWidth());
    m_predictionGrid = std::make_unique<SparseGrid>(m_precise.GetHeight(), m_precise.GetWidth());
    m_reservation.Resize(m_precise.GetWidth(), m_precise.GetHeight());
    m_reservation.Clear();
    m_preciseSearch = std::make_unique<PathPrecise>();
    m_preciseSearch->Init(m_sparseGrid.get(), &m_reservation, &m_precise);
}

void Pathfinder::Generate()
{
    m_loaded = false;
    m_precise.Generate(PassTypes(), m_map.GetWidth(), m_map.GetHeight());
    MakeGrids();
    m_generated = true;
    dbTracef("Finished GeneratePathfinding...");
}

void Pathfinder::UpdateArea(const Math::OBB2f& box)
{
    if (m_generated)
    {
        m_precise.UpdateArea(box, PassTypes());
    }
}

size_t Pathfinder::GetMemoryUse() const
{
    size_t bytes = sizeof(*this) + m_precise.GetMemoryUse();
    for (const SparseGrid* grid : {m_sparseGrid.get(), m_predictionGrid.get()})
    {
        bytes += grid != nullptr ? grid->GetMemoryUse() : 0;
    }
    return bytes;
}

void Pathfinder::SavePreciseMap(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("CMSH", 1);
    chunky.WriteDataChunk("DATA", 1);
    chunky.GetAdapter().WriteUInt32(static_cast<uint32_t>(m_map.GetWidth()));
    chunky.GetAdapter().WriteUInt32(static_cast<uint32_t>(m_map.GetHeight()));
    chunky.PopChunk();
    chunky.PopChunk();
}

bool Pathfinder::LoadPreciseMap(fs::Chunky& chunky) const
{
    chunky.ReadFolderChunk("CMSH", 1);
    chunky.ReadDataChunk("DATA", 1);
    const uint32_t width = chunky.GetAdapter().ReadUInt32();
    const uint32_t height = chunky.GetAdapter().ReadUInt32();
    chunky.PopChunk();
    chunky.PopChunk();
    return width == static_cast<uint32_t>(m_map.GetWidth()) &&
           height == static_cast<uint32_t>(m_map.GetHeight());
}

void Pathfinder::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("PFDR", kChunkVersion);
    m_precise.Save(chunky);
    chunky.PopChunk();
}

bool Pathfinder::Load(fs::Chunky& chunky)
{
    const fs::Chunky::ChunkHeader folder = chunky.ReadFolderChunk("PFDR", kChunkVersion);
    if (folder.GetVersion() != kChunkVersion)
    {
        dbTracef("SIM -- Pathfinding maps of version %u are not read", folder.GetVersion());
        chunky.PopChunk();
        return false;
    }
    const bool loaded = m_precise.Load(chunky, m_map.GetWidth(), m_map.GetHeight()) &&
                        m_precise.GetLayerCount() == m_passMasks.size();
    chunky.PopChunk();
    if (!loaded)
    {
        dbTracef("SIM -- The saved pathfinding maps do not fit the impass map");
        return false;
    }
    MakeGrids();
    m_generated = true;
    m_loaded = true;
    return true;
}
