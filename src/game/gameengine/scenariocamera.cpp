/*
 * Stores the start camera as a folder chunk around one data chunk; Load has to take the four
 * fields in the order in which Save put them.
 */
#include "game/gameengine/scenariocamera.h"

#include "engine/filesystem/chunky.h"
#include "game/gameengine/worldchunk.h"

namespace
{
constexpr fs::ChunkId kCameraChunk("CMRS");
constexpr fs::ChunkId kDataChunk("DATA");
constexpr uint32_t kVersion = 0;
}  // namespace

void ScenarioCamera::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk(kCameraChunk, kVersion);
    chunky.WriteDataChunk(kDataChunk, kVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt8(apply ? 1 : 0);
    out.WriteFloat(distance);
    out.WriteFloat(declination);
    out.WriteFloat(orbit);
    chunky.PopChunk();
    chunky.PopChunk();
}

void ScenarioCamera::Load(fs::Chunky& chunky)
{
    worldchunk::ReadFolder(chunky, kCameraChunk, kVersion, kVersion);
    worldchunk::ReadData(chunky, kDataChunk, kVersion, kVersion);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // Filled aside and assigned only once both chunks are closed, so an exception part-way through
    // cannot leave half-read values in this object.
    ScenarioCamera read;
    read.apply = in.ReadUInt8() != 0;
    read.distance = in.ReadFloat();
    read.declination = in.ReadFloat();
    read.orbit = in.ReadFloat();
    chunky.PopChunk();
    chunky.PopChunk();
    *this = read;
}
