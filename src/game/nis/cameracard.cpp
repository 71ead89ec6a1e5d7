/*
 * Saves and loads one camera card as a folder chunk with a single data chunk inside. The writer
 * and the reader must treat the fields in the same order, since the stream carries no field names.
 * Each chunk that is opened is popped again, data before folder, so the next card can follow at
 * the same level.
 */
#include "game/nis/cameracard.h"

#include <string>
#include <string_view>
#include <utility>

#include "engine/filesystem/chunky.h"

namespace NIS
{
namespace
{
constexpr uint32_t kCardVersion = 1000;

// The version must match exactly: an older one throws just as a newer one does.
void ExpectCardVersion(const fs::Chunky::ChunkHeader& header)
{
    if (header.GetVersion() != kCardVersion)
    {
        throw fs::Chunky::Exception("camera card: unknown version " +
                                    std::to_string(header.GetVersion()));
    }
}
}  // namespace

void WriteCameraCard(const CameraCard& card, fs::Chunky& chunky)
{
    chunky.WriteFolderChunk("CARD", kCardVersion);
    chunky.WriteDataChunk("DATA", kCardVersion, static_cast<int32_t>(kCardVersion));
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    // Cut to the limit the reader uses, so a name of 300 characters is saved as its first 255.
    out.WriteString(std::string_view(card.name).substr(0, CameraCard::kMaxNameLength));
    const float centre[2] = {card.centreX, card.centreY};
    out.WriteArray(centre, 2);
    const float size[2] = {card.widthFactor, card.heightFactor};
    out.WriteArray(size, 2);
    out.WriteFloat(card.startOpacity);
    out.WriteFloat(card.endOpacity);
    out.WriteFloat(card.fadeTime);
    out.WriteBool(card.keepAspect);
    chunky.PopChunk();
    chunky.PopChunk();
}

bool ReadCameraCard(CameraCard& card, fs::Chunky& chunky)
{
    ExpectCardVersion(chunky.ReadFolderChunk("CARD", kCardVersion));
    ExpectCardVersion(chunky.ReadDataChunk("DATA", kCardVersion));
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // Filled aside and moved over at the end, so an exception halfway leaves the caller's card as
    // it was.
    CameraCard read;
    in.ReadString(read.name, CameraCard::kMaxNameLength);
    float centre[2] = {};
    in.ReadArray(centre, 2);
    read.centreX = centre[0];
    read.centreY = centre[1];
    float size[2] = {};
    in.ReadArray(size, 2);
    read.widthFactor = size[0];
    read.heightFactor = size[1];
    read.startOpacity = in.ReadFloat();
    read.endOpacity = in.ReadFloat();
    read.fadeTime = in.ReadFloat();
    read.keepAspect = in.ReadBool();
    chunky.PopChunk();
    chunky.PopChunk();
    card = std::move(read);
    return true;
}
}  // namespace NIS
