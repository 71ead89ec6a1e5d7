/*
 * Reads and writes the small pieces that controller chunks have in common, turning an unexpected
 * version or a non-finite number into a chunk exception.
 */
#include "game/nis/controllerchunks.h"

#include <cmath>
#include <string>

namespace NIS::ControllerChunks
{
namespace
{
void Expect(const fs::Chunky::ChunkHeader& header, uint32_t version)
{
    // The match is exact: where 1000 is expected, 999 and 1001 both throw.
    if (header.GetVersion() != version)
    {
        throw fs::Chunky::Exception("cinematic controller " + header.GetId().ToString() +
                                    ": unknown version " + std::to_string(header.GetVersion()));
    }
}
}  // namespace

void ReadFolder(fs::Chunky& chunky, fs::ChunkId id, uint32_t version)
{
    Expect(chunky.ReadFolderChunk(id, version), version);
}

void ReadData(fs::Chunky& chunky, fs::ChunkId id, uint32_t version)
{
    Expect(chunky.ReadDataChunk(id, version), version);
}

void WriteName(fs::ByteStreamAdapter& out, Dictionary::Key name)
{
    out.WriteString(Dictionary::Instance().GetString(name));
}

Dictionary::Key ReadName(fs::ByteStreamAdapter& in)
{
    char buffer[1024];
    in.ReadString(buffer, sizeof buffer);
    return Dictionary::Instance().GetKey(static_cast<const char*>(buffer));
}

float ReadFinite(fs::ByteStreamAdapter& in, const char* what)
{
    const float v = in.ReadFloat();
    // Refusing NaN and infinity at load keeps them out of later arithmetic, where NaN spreads and
    // makes ordered comparisons false.
    if (!std::isfinite(v))
    {
        throw fs::Chunky::Exception(std::string("cinematic controller: ") + what +
                                    " is not a finite number");
    }
    return v;
}

void SaveCurve(fs::Chunky& chunky, const CurveChannel* channel)
{
    if (channel != nullptr)
    {
        channel->Save(chunky);
        return;
    }
    // The empty channel writes the same kind of folder as a real one, so a reader that expects a
    // curve here needs no special case.
    const CurveChannel empty(0.0f, 0.0f);
    empty.Save(chunky);
}
}  // namespace NIS::ControllerChunks
