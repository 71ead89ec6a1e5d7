#include "game/gamemod/mod/markermanager.h"

#include <cmath>
#include <set>
#include <string>

#include "engine/filesystem/chunky.h"

namespace
{
constexpr fs::ChunkId kMarkerListChunk("MRKS");
// The smallest stored marker: id, the two string lengths, the position, the proximity type
// and the radius.
constexpr uint32_t kMinMarkerBytes = 4 + 4 + 4 + 12 + 4 + 4;

[[noreturn]] void Refuse(const std::string& what)
{
    throw fs::Chunky::Exception("marker list: " + what);
}
}  // namespace

void MarkerManager::LoadMarkers(fs::Chunky& chunky, bool replace)
{
    const fs::Chunky::ChunkHeader header =
        chunky.ReadDataChunk(kMarkerListChunk, kMarkerListVersion);
    if (header.GetVersion() > kMarkerListVersion)
    {
        Refuse("unknown version " + std::to_string(header.GetVersion()));
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const uint32_t count = in.ReadUInt32();
    if (count > header.GetSize() / kMinMarkerBytes)
    {
        Refuse("count " + std::to_string(count) + " beyond its chunk");
    }
    MarkerManager read;
    if (!replace)
    {
        read.m_markers = m_markers;
    }
    std::set<uint32_t> ids;
    for (const MarkerObj& held : read.m_markers)
    {
        ids.insert(held.id);
    }
    read.m_markers.reserve(read.m_markers.size() + count);
    for (uint32_t i = 0; i < count; ++i)
    {
        MarkerObj marker;
        marker.id = in.ReadUInt32();
        in.ReadString(marker.name, kMaxNameLength);
        in.ReadString(marker.type, kMaxTypeLength);
        marker.position.x = in.ReadFloat();
        marker.position.y = in.ReadFloat();
        marker.position.z = in.ReadFloat();
        marker.proximityType = in.ReadInt32();
        marker.proximityRadius = in.ReadFloat();
        if (!std::isfinite(marker.position.x) || !std::isfinite(marker.position.y) ||
            !std::isfinite(marker.position.z))
        {
            Refuse("marker " + std::to_string(marker.id) + " has no finite position");
        }
        if (marker.proximityType != MarkerObj::kProximityCircle &&
            marker.proximityType != MarkerObj::kProximityRectangle)
        {
            Refuse("marker " + std::to_string(marker.id) + " has the unknown proximity type " +
                   std::to_string(marker.proximityType));
        }
        if (!std::isfinite(marker.proximityRadius) || marker.proximityRadius < 0.0f)
        {
            Refuse("marker " + std::to_string(marker.id) + " has a bad proximity radius");
        }
        if (!ids.insert(marker.id).second)
        {
            Refuse("marker id " + std::to_string(marker.id) + " held twice");
        }
        read.m_markers.push_back(std::move(marker));
    }
    chunky.PopChunk();
    m_markers = std::move(read.m_markers);
}

void MarkerManager::SaveMarkers(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk(kMarkerListChunk, kMarkerListVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(static_cast<uint32_t>(m_markers.size()));
    for (const MarkerObj& marker : m_markers)
    {
        out.WriteUInt32(marker.id);
        out.WriteString(std::string_view(marker.name));
        out.WriteString(std::string_view(marker.type));
        out.WriteFloat(marker.position.x);
        out.WriteFloat(marker.position.y);
        out.WriteFloat(marker.position.z);
        out.WriteInt32(marker.proximityType);
        out.WriteFloat(marker.proximityRadius);
    }
    chunky.PopChunk();
}

const MarkerObj* MarkerManager::FindMarkerFromName(std::string_view name,
                                                   std::string_view type) const
{
    for (const MarkerObj& marker : m_markers)
    {
        if (marker.name == name && marker.type == type)
        {
            return &marker;
        }
    }
    return nullptr;
}

const MarkerObj* MarkerManager::FindAnyMarkerFromName(std::string_view name) const
{
    for (const MarkerObj& marker : m_markers)
    {
        if (marker.name == name)
        {
            return &marker;
        }
    }
    return nullptr;
}

const MarkerObj* MarkerManager::FindMarker(uint32_t id) const
{
    for (const MarkerObj& marker : m_markers)
    {
        if (marker.id == id)
        {
            return &marker;
        }
    }
    return nullptr;
}

bool MarkerManager::AddMarker(const MarkerObj& marker)
{
    if (FindMarker(marker.id) != nullptr)
    {
        return false;
    }
    m_markers.push_back(marker);
    return true;
}
