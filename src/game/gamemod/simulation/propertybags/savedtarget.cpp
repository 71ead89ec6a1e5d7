/*
 * Writes and reads the small records that save chunks have in common: points, targets, id lists
 * and group references. Each reader takes its fields in the order its writer put them, so the two
 * must change together. Targets, counts and id lists that fail a check end in
 * fs::Chunky::Exception, while the peek helpers let a loader pass over a chunk that an older save
 * lacks.
 */
#include "game/gamemod/simulation/propertybags/savedtarget.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/chunky.h"

void WriteSavedPoint(fs::ByteStreamAdapter& out, const Math::Vector3f& point)
{
    out.WriteFloat(point.x);
    out.WriteFloat(point.y);
    out.WriteFloat(point.z);
}

// Takes whatever floats the stream holds, NaN and infinity included; a caller that needs a real
// place tests the result with IsFinitePoint.
Math::Vector3f ReadSavedPoint(fs::ByteStreamAdapter& in)
{
    Math::Vector3f point;
    point.x = in.ReadFloat();
    point.y = in.ReadFloat();
    point.z = in.ReadFloat();
    return point;
}

bool IsFinitePoint(const Math::Vector3f& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

void WriteSavedTarget(fs::ByteStreamAdapter& out, const Target& target)
{
    // Packed into a buffer first, because the size has to stand before the bytes. The size covers
    // the kept position too: if an entity target packs to 9 bytes, 21 is written. The sum must
    // stay within kMaxSavedTargetBytes, or ReadSavedTarget refuses the save.
    std::vector<uint8_t> packed;
    base::ByteWriter writer(packed);
    target.PackTarget(writer);
    // An object target also keeps the position it holds, so that it goes on as it was.
    if (Target::IsObjectKind(target.GetKind()))
    {
        const Math::Vector3f& kept = target.GetKeptPosition();
        writer.WriteF32(kept.x);
        writer.WriteF32(kept.y);
        writer.WriteF32(kept.z);
    }
    out.WriteUInt32(static_cast<uint32_t>(packed.size()));
    out.WriteBytes(packed.data(), packed.size());
}

Target ReadSavedTarget(fs::ByteStreamAdapter& in, const char* owner)
{
    const uint32_t size = in.ReadUInt32();
    // Checked before the buffer is allocated, so that a damaged size cannot ask for a huge one.
    if (size > kMaxSavedTargetBytes)
    {
        throw fs::Chunky::Exception(std::string(owner) + ": target too long");
    }
    std::vector<uint8_t> packed(size);
    in.ReadBytes(packed.data(), packed.size());
    base::ByteReader reader(packed);
    Target target;
    if (!target.UnpackTarget(reader))
    {
        throw fs::Chunky::Exception(std::string(owner) + ": damaged target");
    }
    // The kept position of an object target; saves from before it was kept end here.
    if (reader.GetRemaining() == 12)
    {
        // The 12 bytes are three floats of 4. With 0 left the target is complete without them, and
        // any other rest, such as 5 bytes, is refused below.
        Math::Vector3f kept;
        if (!reader.ReadF32(kept.x) || !reader.ReadF32(kept.y) || !reader.ReadF32(kept.z) ||
            !IsFinitePoint(kept))
        {
            throw fs::Chunky::Exception(std::string(owner) + ": damaged target");
        }
        target.RestoreObjectPosition(kept);
    }
    else if (!reader.IsAtEnd())
    {
        throw fs::Chunky::Exception(std::string(owner) + ": damaged target");
    }
    return target;
}

uint32_t ReadSavedCount(fs::Chunky& chunky, uint64_t minItemBytes, uint32_t limit, const char* what)
{
    const uint32_t count = chunky.ReadCount(minItemBytes, what);
    // With a limit of 10, a count of 11 ends in "<what>: 11 is more than 10" before the caller can
    // use it.
    if (count > limit)
    {
        throw fs::Chunky::Exception(std::string(what) + ": " + std::to_string(count) +
                                    " is more than " + std::to_string(limit));
    }
    return count;
}

void WriteSavedIDs(fs::ByteStreamAdapter& out, const std::vector<uint32_t>& ids)
{
    out.WriteUInt32(static_cast<uint32_t>(ids.size()));
    for (const uint32_t id : ids)
    {
        out.WriteUInt32(id);
    }
}

bool NextIsDataChunk(fs::Chunky& chunky, fs::ChunkId id)
{
    fs::Chunky::ChunkHeader next;
    // The header is looked at only after a successful peek, so without a next chunk the answer is
    // false. A folder with the same id does not count.
    return chunky.PeekNextChunk(next) && !next.IsFolder() && next.GetId() == id;
}

bool NextIsFolderChunk(fs::Chunky& chunky, fs::ChunkId id)
{
    fs::Chunky::ChunkHeader next;
    return chunky.PeekNextChunk(next) && next.IsFolder() && next.GetId() == id;
}

bool OpenOptionalDataChunk(fs::Chunky& chunky, const char* id, uint32_t version)
{
    const fs::ChunkId chunk = fs::ChunkId::FromText(id);
    if (!NextIsDataChunk(chunky, chunk))
    {
        return false;
    }
    if (chunky.ReadDataChunk(chunk, version).GetVersion() != version)
    {
        throw fs::Chunky::Exception(std::string(id) + ": unknown version");
    }
    // The chunk stays open here; the caller reads it and then has to close it with PopChunk.
    return true;
}

std::vector<uint32_t> ReadSavedIDs(fs::Chunky& chunky, const char* what, bool eachOnce)
{
    std::vector<uint32_t> ids(chunky.ReadCount(4, what));
    for (uint32_t& id : ids)
    {
        id = chunky.GetAdapter().ReadUInt32();
    }
    if (eachOnce)
    {
        // Sorted in a copy, so that equal ids stand side by side while the returned list keeps its
        // saved order: 7, 3, 7 becomes 3, 7, 7 and is refused.
        std::vector<uint32_t> sorted = ids;
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        {
            throw fs::Chunky::Exception(std::string(what) + ": an id named twice");
        }
    }
    return ids;
}

void WriteSavedGroupRef(fs::ByteStreamAdapter& out, const PropertyBagGroup* group)
{
    out.WriteInt32(group != nullptr ? group->GetType() : -1);
    out.WriteUInt32(group != nullptr ? group->GetID() : 0);
}

const PropertyBagGroup* ReadSavedGroupRef(fs::ByteStreamAdapter& in)
{
    // Both fields are read before any test, so the stream moves on by kSavedGroupRefBytes even
    // when the answer is null.
    const int32_t type = in.ReadInt32();
    const uint32_t id = in.ReadUInt32();
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    if (type < 0 || groups == nullptr)
    {
        return nullptr;
    }
    return groups->GetGroup(type, id);
}
