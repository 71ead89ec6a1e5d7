/*
 * Keeps waypoint paths in two maps, one from name to id and one from id to points, which AddPath
 * fills together. Finding a path by name or id is a map lookup, while finding the name of an id
 * takes a scan. Save writes names and points but no ids; Load gives out new ids through AddPath,
 * so an id should not be kept across a save and load.
 */
#include "game/gameengine/waypointmanager.h"

#include <cstring>
#include <iterator>

#include "engine/filesystem/chunky.h"
#include "game/gameengine/worldchunk.h"

namespace
{
constexpr fs::ChunkId kWaypointsChunk("WAYS");
constexpr fs::ChunkId kPathChunk("SIMP");
constexpr fs::ChunkId kDataChunk("DATA");
constexpr uint32_t kVersion = 0;
constexpr uint64_t kPointBytes = 8;  // two floats
}  // namespace

uint32_t WaypointManager::AddPath(const char* name)
{
    // The null test must come first, as the others read the name. A refused name uses up no id.
    if (name == nullptr || name[0] == '\0' || m_names.count(name) != 0)
    {
        return kInvalidPath;
    }
    const uint32_t id = m_nextId++;
    m_names.emplace(name, id);
    m_paths.emplace(id, Path{});
    return id;
}

const char* WaypointManager::GetPathName(uint32_t id) const
{
    for (const auto& [name, pathId] : m_names)
    {
        if (pathId == id)
        {
            // The text belongs to the map's key, so the pointer lasts only as long as that entry.
            return name.c_str();
        }
    }
    return nullptr;
}

const WaypointInterface::Path* WaypointManager::GetPath(uint32_t id) const
{
    const auto found = m_paths.find(id);
    return found != m_paths.end() ? &found->second : nullptr;
}

WaypointInterface::Path* WaypointManager::GetPath(uint32_t id)
{
    const auto found = m_paths.find(id);
    return found != m_paths.end() ? &found->second : nullptr;
}

uint32_t WaypointManager::GetPathIdAt(size_t index) const
{
    if (index >= m_paths.size())
    {
        return kInvalidPath;
    }
    // Steps from the first entry, so the cost grows with the index.
    return std::next(m_paths.begin(), static_cast<std::ptrdiff_t>(index))->first;
}

uint32_t WaypointManager::FindPath(const char* name) const
{
    if (name == nullptr)
    {
        return kInvalidPath;
    }
    // An empty name needs no test of its own: AddPath never stores one, so it isn't found.
    const auto found = m_names.find(name);
    return found != m_names.end() ? found->second : kInvalidPath;
}

void WaypointManager::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk(kWaypointsChunk, kVersion);
    chunky.WriteDataChunk(kDataChunk, kVersion);
    chunky.GetAdapter().WriteUInt32(static_cast<uint32_t>(m_paths.size()));
    chunky.PopChunk();
    for (const auto& [name, id] : m_names)
    {
        // Relies on both maps holding the same ids; at() throws if a name has no path.
        const Path& points = m_paths.at(id);
        chunky.WriteFolderChunk(kPathChunk, kVersion);
        chunky.WriteDataChunk(kDataChunk, kVersion);
        fs::ByteStreamAdapter& out = chunky.GetAdapter();
        out.WriteString(name);
        out.WriteUInt32(static_cast<uint32_t>(points.size()));
        for (const Waypoint& point : points)
        {
            out.WriteFloat(point.x);
            out.WriteFloat(point.z);
        }
        // Two pops: the first closes the path's data, the second its folder.
        chunky.PopChunk();
        chunky.PopChunk();
    }
    chunky.PopChunk();
}

std::unique_ptr<WaypointManager> WaypointManager::Load(fs::Chunky& chunky)
{
    auto manager = std::make_unique<WaypointManager>();
    if (!worldchunk::NextIsFolder(chunky, kWaypointsChunk))
    {
        return manager;
    }
    worldchunk::ReadFolder(chunky, kWaypointsChunk, kVersion, kVersion);
    worldchunk::ReadData(chunky, kDataChunk, kVersion, kVersion);
    const uint32_t count = chunky.GetAdapter().ReadUInt32();
    chunky.PopChunk();
    for (uint32_t i = 0; i < count; ++i)
    {
        worldchunk::ReadFolder(chunky, kPathChunk, kVersion, kVersion);
        worldchunk::ReadData(chunky, kDataChunk, kVersion, kVersion);
        fs::ByteStreamAdapter& in = chunky.GetAdapter();
        std::string name;
        in.ReadString(name);
        const uint32_t pointCount = in.ReadUInt32();
        // Checked before the reserve below: 10 points need 80 bytes left in the chunk.
        worldchunk::CheckCount(pointCount, worldchunk::DataBytesLeft(chunky), kPointBytes,
                               "waypoint");
        // An empty or repeated name: the points are read and dropped.
        const uint32_t id = manager->AddPath(name.c_str());
        // Null when AddPath refused the name, so among paths of the same name the first in the
        // file is kept.
        Path* path = manager->GetPath(id);
        if (path != nullptr)
        {
            path->reserve(pointCount);
        }
        for (uint32_t p = 0; p < pointCount; ++p)
        {
            Waypoint point;
            // Read into a local first, so the stream moves on by the same amount whether or not
            // the point is kept.
            point.x = in.ReadFloat();
            point.z = in.ReadFloat();
            if (path != nullptr)
            {
                path->push_back(point);
            }
        }
        chunky.PopChunk();
        chunky.PopChunk();
    }
    chunky.PopChunk();
    return manager;
}
