/*
 * Turns the walkable surface file of an object's art into a list of parts. LoadWalkableSurfaceFile
 * fetches the bytes, ReadWalkableSurfaceBytes parses and checks them, and ReadPart fills one part
 * from its table. The parts gather in a local list that replaces the caller's model once the last
 * one has read, which is how a failure leaves that model as it was.
 */
#include "game/gamemod/simulation/propertybags/walkablesurfacefile.h"

#include <vector>

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/datafilepath.h"

namespace
{
// Fills one part from the table the cursor stands in and leaves the cursor there. The ground plane
// is stored in two components, so the file's z goes into the y member of offset and halfExtents.
void ReadPart(AttributesInterface& attributes, WalkableSurfaceSystem::ModelPart& part)
{
    attributes.EnterTable("offset");
    prop::GetFloatWithDefault(attributes, "x", -1000.0f, 1000.0f, 0.0f, part.offset.x);
    prop::GetFloatWithDefault(attributes, "z", -1000.0f, 1000.0f, 0.0f, part.offset.y);
    attributes.LeaveTable();
    attributes.EnterTable("size");
    prop::GetFloatWithDefault(attributes, "x", 0.05f, 256.0f, 1.0f, part.halfExtents.x);
    prop::GetFloatWithDefault(attributes, "z", 0.05f, 256.0f, 1.0f, part.halfExtents.y);
    attributes.LeaveTable();
    prop::GetFloatWithDefault(attributes, "height", -100.0f, 100.0f, 0.0f, part.height);
    prop::GetIntWithDefault(attributes, "lost_at", 1, WalkableSurfaceSystem::kNeverLost,
                            WalkableSurfaceSystem::kDestroyed, part.lostAtLevel);
}
}  // namespace

bool MakeWalkableSurfacePath(std::string_view artName, std::string& path, std::string& reason)
{
    return MakeArtFilePath(artName, ".walkablesurface", kMaxWalkableSurfacePathLength, path,
                           reason);
}

bool ReadWalkableSurfaceBytes(std::span<const uint8_t> bytes, const std::string& relativeName,
                              WalkableSurfaceModel& model, uint32_t& checksum, std::string& error)
{
    AttributeTree tree;
    if (!ParseArtFileBytes(bytes, relativeName, tree, error))
    {
        return false;
    }
    AttributesInterface attributes(tree, relativeName);
    if (!attributes.EnterTable("walkable_surface"))
    {
        error = "the file has no table 'walkable_surface'";
        return false;
    }
    const size_t count = attributes.GetChildCount();
    // Checked before a part is read, so an oversized file is refused as a whole and not cut to the
    // limit.
    if (count > WalkableSurfaceSystem::kMaxParts)
    {
        error = "the file has " + std::to_string(count) + " parts, more than " +
                std::to_string(WalkableSurfaceSystem::kMaxParts);
        return false;
    }
    WalkableSurfaceModel read;
    for (size_t i = 0; i < count; ++i)
    {
        if (!attributes.EnterChild(i))
        {
            // Parts are counted from 1 in the message: a failure at i = 0 names part 1.
            error = "part " + std::to_string(i + 1) + " is no table";
            return false;
        }
        WalkableSurfaceSystem::ModelPart part;
        ReadPart(attributes, part);
        attributes.LeaveTable();
        read.push_back(part);
    }
    // From here on nothing can return false, so the model and the checksum are written together or
    // not at all.
    model = std::move(read);
    checksum = tree.ComputeContentChecksum();
    return true;
}

bool LoadWalkableSurfaceFile(std::string_view artName, AttributesInterface& attributes,
                             WalkableSurfaceModel& model, std::string& error)
{
    std::string path;
    std::vector<uint8_t> bytes;
    if (!ReadArtFile(artName, ".walkablesurface", kMaxWalkableSurfacePathLength, path, bytes,
                     error))
    {
        return false;
    }
    uint32_t checksum = 0;
    if (!ReadWalkableSurfaceBytes(bytes, path, model, checksum, error))
    {
        return false;
    }
    // Added only after the whole file has read, so a file that fails contributes nothing to the
    // blueprint's checksum.
    attributes.AddCRCVal(checksum);
    return true;
}
