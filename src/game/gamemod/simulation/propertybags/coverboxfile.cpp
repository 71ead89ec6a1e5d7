/*
 * Reads the cover box belonging to a piece of art, from file name to bytes to attribute tree to
 * CoverBox. Each step reports failure by returning false with a text.
 */
#include "game/gamemod/simulation/propertybags/coverboxfile.h"

#include <vector>

#include "engine/util/attrib/attributesinterface.h"
#include "game/gamemod/simulation/propertybags/datafilepath.h"
#include "game/gamemod/simulation/propertybags/walkablesurfaceextinfo.h"

bool MakeCoverBoxPath(std::string_view artName, std::string& path, std::string& reason)
{
    return MakeArtFilePath(artName, ".coverbox", kMaxCoverBoxPathLength, path, reason);
}

// The box is read into a local first, so on failure the caller's box and checksum keep their
// values.
bool ReadCoverBoxBytes(std::span<const uint8_t> bytes, const std::string& relativeName,
                       CoverBox& box, uint32_t& checksum, std::string& error)
{
    AttributeTree tree;
    if (!ParseArtFileBytes(bytes, relativeName, tree, error))
    {
        return false;
    }
    AttributesInterface attributes(tree, relativeName);
    CoverBox read;
    if (!ReadCoverBox(attributes, read.scale, read.offset))
    {
        error = "the file has no table 'coverbox'";
        return false;
    }
    box = read;
    // Taken over the parsed content, not the raw bytes.
    checksum = tree.ComputeContentChecksum();
    return true;
}

bool LoadCoverBoxFile(std::string_view artName, AttributesInterface& attributes, CoverBox& box,
                      std::string& error)
{
    std::string path;
    std::vector<uint8_t> bytes;
    if (!ReadArtFile(artName, ".coverbox", kMaxCoverBoxPathLength, path, bytes, error))
    {
        return false;
    }
    uint32_t checksum = 0;
    if (!ReadCoverBoxBytes(bytes, path, box, checksum, error))
    {
        return false;
    }
    // Adds the file's content to the checksum of the attributes that refer to it, and only once
    // the box was read successfully.
    attributes.AddCRCVal(checksum);
    return true;
}
