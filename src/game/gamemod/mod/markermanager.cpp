/*
 * Reads, checks, writes and looks up the map's list of markers. LoadMarkers builds the new list in
 * a separate MarkerManager, with ReadVersion2 filling in the fields that version 1 lacks, and
 * moves it into place only when the whole chunk has passed its checks. SaveMarkers writes the
 * fields in the order those two read them, so a change of layout has to be made on both sides. The
 * lookups scan the vector from the front and return pointers into it, which can be relied on only
 * until the list next changes.
 */
#include "game/gamemod/mod/markermanager.h"

#include <cmath>
#include <set>
#include <string>

#include "engine/filesystem/bytestreamvector.h"
#include "engine/filesystem/chunky.h"

namespace
{
constexpr fs::ChunkId kMarkerListChunk("MRKS");
// The smallest stored marker of version 1: id, the two string lengths, the position, the
// proximity type and the radius (32 bytes).
constexpr uint32_t kMinMarkerBytes = 4 + 4 + 4 + 12 + 4 + 4;
// Version 2 adds the width, the length, the two axes and the attribute count.
constexpr uint32_t kMinMarkerBytesV2 = kMinMarkerBytes + 4 + 4 + 24 + 4;
// The smallest stored attribute: the name's length, the value type and a number.
constexpr uint32_t kMinAttributeBytes = 4 + 4 + 4;
// How far an axis's squared length may differ from 1.
constexpr float kUnitTolerance = 1e-3f;

[[noreturn]] void Refuse(const std::string& what)
{
    throw fs::Chunky::Exception("marker list: " + what);
}

bool IsFinite(const Math::Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsUnit(const Math::Vector3f& v)
{
    return IsFinite(v) && std::fabs(v.x * v.x + v.y * v.y + v.z * v.z - 1.0f) <= kUnitTolerance;
}

bool IsSize(float value)
{
    return std::isfinite(value) && value >= 0.0f;
}

// The rectangle, attributes and orientation of version 2, after the proximity radius.
void ReadVersion2(fs::ByteStreamAdapter& in, MarkerObj& marker, size_t bytesLeft)
{
    const std::string which = "marker " + std::to_string(marker.id);
    marker.width = in.ReadFloat();
    marker.length = in.ReadFloat();
    marker.axisX = fs::ReadVector3<Math::Vector3f>(in);
    marker.axisZ = fs::ReadVector3<Math::Vector3f>(in);
    if (!IsSize(marker.width) || !IsSize(marker.length))
    {
        Refuse(which + " has a bad rectangle size");
    }
    if (!IsUnit(marker.axisX) || !IsUnit(marker.axisZ))
    {
        Refuse(which + " has an orientation axis that is no unit vector");
    }
    const uint32_t count = in.ReadUInt32();
    // Checked before the resize, so a wrong count cannot ask for a huge allocation. The caller
    // passes the size of the whole chunk, so this is an upper bound: a chunk of 240 bytes allows
    // 20 attributes at most.
    if (count > MarkerManager::kMaxAttributes || count > bytesLeft / kMinAttributeBytes)
    {
        Refuse(which + " has " + std::to_string(count) + " attributes");
    }
    std::set<std::string> names;
    marker.attributes.resize(count);
    for (MarkerObj::Attr& attribute : marker.attributes)
    {
        in.ReadString(attribute.name, MarkerManager::kMaxAttributeNameLength);
        attribute.valueType = in.ReadInt32();
        if (attribute.valueType == MarkerObj::Attr::kText)
        {
            in.ReadString(attribute.text, MarkerManager::kMaxAttributeTextLength);
        }
        else if (attribute.valueType == MarkerObj::Attr::kNumber)
        {
            attribute.number = in.ReadFloat();
            if (!std::isfinite(attribute.number))
            {
                Refuse(which + " has the attribute '" + attribute.name + "' not finite");
            }
        }
        else
        {
            Refuse(which + " has an attribute of the unknown type " +
                   std::to_string(attribute.valueType));
        }
        if (attribute.name.empty() || !names.insert(attribute.name).second)
        {
            Refuse(which + " has an empty or repeated attribute name");
        }
    }
}
}  // namespace

bool MarkerObj::GetAttr(std::string_view attribute, Attr& out) const
{
    for (const Attr& held : attributes)
    {
        if (held.name == attribute)
        {
            // The whole attribute is copied, type included, so the caller can tell by valueType
            // whether text or number holds the value. `out` is left alone when nothing matches.
            out = held;
            return true;
        }
    }
    return false;
}

Math::Matrix43f MarkerObj::GetTransform() const
{
    Math::Matrix43f transform;
    transform.SetRow(0, axisX);
    // The order of the operands decides the sign: for the default axes (0,0,1) x (1,0,0) gives
    // (0,1,0), and swapping them would turn the row to (0,-1,0). The row has unit length only when
    // the two axes are perpendicular.
    transform.SetRow(1, Math::Cross(axisZ, axisX));
    transform.SetRow(2, axisZ);
    transform.SetRow(3, position);
    return transform;
}

bool MarkerObj::GetProximityRectOBB(Math::OBB2f& out) const
{
    if (proximityType != kProximityRectangle)
    {
        return false;
    }
    // The length of the axis with y left out. An axis of (0.8, 0.6, 0) gives 0.8 and is stretched
    // back to (1, 0); the extents are not scaled for the tilt.
    const float lengthX = std::sqrt(axisX.x * axisX.x + axisX.z * axisX.z);
    const float lengthZ = std::sqrt(axisZ.x * axisZ.x + axisZ.z * axisZ.z);
    // An axis parallel to y has length 0 here and would divide by zero below. The comparison is
    // negated so that NaN is refused too.
    if (!(lengthX > 1e-6f) || !(lengthZ > 1e-6f))
    {
        return false;
    }
    out.centre = Math::Vector2f{position.x, position.z};
    out.extents[0] = width;
    out.extents[1] = length;
    out.axes[0] = Math::Vector2f{axisX.x / lengthX, axisX.z / lengthX};
    out.axes[1] = Math::Vector2f{axisZ.x / lengthZ, axisZ.z / lengthZ};
    return true;
}

void MarkerManager::LoadMarkers(fs::Chunky& chunky, bool replace)
{
    const fs::Chunky::ChunkHeader header =
        chunky.ReadDataChunk(kMarkerListChunk, kMarkerListVersion);
    // Versions 1 and 2 were written; no other is read.
    if (header.GetVersion() > kMarkerListVersion || header.GetVersion() < 1)
    {
        Refuse("unknown version " + std::to_string(header.GetVersion()));
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const uint32_t version = header.GetVersion();
    const uint32_t count = in.ReadUInt32();
    // Bounds the count by the least space a marker can take, 32 bytes in version 1 and 68 in
    // version 2, before memory is reserved. A chunk of 680 bytes allows 21 or 10 markers.
    if (count > header.GetSize() / (version >= 2 ? kMinMarkerBytesV2 : kMinMarkerBytes))
    {
        Refuse("count " + std::to_string(count) + " beyond its chunk");
    }
    // Filled in place of this manager, so an exception below leaves m_markers as it was.
    MarkerManager read;
    if (!replace)
    {
        // Joining starts from a copy of the held markers. Their ids go into the set below, so a
        // marker read with a held id is refused just like one repeated in the chunk.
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
        // A version 1 marker keeps the defaults of MarkerObj: width and length 0, axes along x and
        // z, no attributes.
        if (version >= 2)
        {
            ReadVersion2(in, marker, header.GetSize());
        }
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
    // Popped before the list is replaced, so a failure here also leaves the held markers alone.
    chunky.PopChunk();
    m_markers = std::move(read.m_markers);
}

void MarkerManager::SaveMarkers(fs::Chunky& chunky) const
{
    // The current version is written whatever version was loaded, so saving a version 1 list turns
    // it into version 2 with the default values.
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
        out.WriteFloat(marker.width);
        out.WriteFloat(marker.length);
        fs::WriteVector3(out, marker.axisX);
        fs::WriteVector3(out, marker.axisZ);
        out.WriteUInt32(static_cast<uint32_t>(marker.attributes.size()));
        for (const MarkerObj::Attr& attribute : marker.attributes)
        {
            out.WriteString(std::string_view(attribute.name));
            out.WriteInt32(attribute.valueType);
            if (attribute.valueType == MarkerObj::Attr::kNumber)
            {
                out.WriteFloat(attribute.number);
            }
            else
            {
                out.WriteString(std::string_view(attribute.text));
            }
        }
    }
    chunky.PopChunk();
}

const MarkerObj* MarkerManager::FindMarkerFromName(std::string_view name,
                                                   std::string_view type) const
{
    // Names need not be unique, so the first match in held order wins.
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
    // Keeps ids unique, which lets FindMarker stop at its first match. Adding may move the
    // vector's storage, so pointers from earlier lookups must not be kept across this call.
    if (FindMarker(marker.id) != nullptr)
    {
        return false;
    }
    m_markers.push_back(marker);
    return true;
}
