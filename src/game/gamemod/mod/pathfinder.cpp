#include "game/gamemod/mod/pathfinder.h"

#include <cmath>
#include <cstdlib>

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

void Pathfinder::Generate()
{
    m_loaded = false;
    dbTracef("Finished GeneratePathfinding...");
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

namespace
{
void ReadPreciseMapSize(fs::Chunky& chunky, uint32_t& width, uint32_t& height)
{
    chunky.ReadFolderChunk("CMSH", 1);
    chunky.ReadDataChunk("DATA", 1);
    width = chunky.GetAdapter().ReadUInt32();
    height = chunky.GetAdapter().ReadUInt32();
    chunky.PopChunk();
    chunky.PopChunk();
}
}  // namespace

bool Pathfinder::LoadPreciseMap(fs::Chunky& chunky) const
{
    uint32_t width = 0;
    uint32_t height = 0;
    ReadPreciseMapSize(chunky, width, height);
    return width == static_cast<uint32_t>(m_map.GetWidth()) &&
           height == static_cast<uint32_t>(m_map.GetHeight());
}

void Pathfinder::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("PFDR", kChunkVersion);
    SavePreciseMap(chunky);
    chunky.WriteDataChunk("SECT", 1);
    chunky.GetAdapter().WriteInt32(GetSectorCount());
    chunky.PopChunk();
    chunky.PopChunk();
}

bool Pathfinder::Load(fs::Chunky& chunky)
{
    chunky.ReadFolderChunk("PFDR", kChunkVersion);
    uint32_t width = 0;
    uint32_t height = 0;
    ReadPreciseMapSize(chunky, width, height);
    chunky.ReadDataChunk("SECT", 1);
    const int32_t sectors = chunky.GetAdapter().ReadInt32();
    chunky.PopChunk();
    chunky.PopChunk();
    if (width != static_cast<uint32_t>(m_map.GetWidth()) ||
        height != static_cast<uint32_t>(m_map.GetHeight()) || sectors != GetSectorCount())
    {
        dbTracef(
            "MOD -- Saved pathfinding maps of %ux%u cells (%d sectors) do not fit the "
            "impass map",
            width, height, sectors);
        return false;
    }
    m_loaded = true;
    return true;
}
