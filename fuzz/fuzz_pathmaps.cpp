// Fuzz target: the readers of the pathfinding maps as the world reads them one after the other:
// the impass map ("IMPS" and its override layer "imps"), the terrain cover map ("TCVR") and the
// pathfinder's folder ("PFDR" with the precise map "PRMP"), over a 24 x 20 play area. Bad input
// must be refused only by the chunk exceptions or a refusal; a map that reads must save bytes
// that read back to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "fuzzcheck.h"
#include "game/gamemod/mod/impassmap.h"
#include "game/gamemod/mod/pathfinder.h"
#include "game/gamemod/mod/terraincovermap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr float kWidth = 24.0f;
constexpr float kLength = 20.0f;

using fuzzsupport::Check;

template <class Save>
std::vector<uint8_t> Bytes(Save save)
{
    fs::RamStream stream;
    stream.Open(0);
    {
        fs::Chunky chunky(stream);
        save(chunky);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImpassMap impass;
    TerrainCoverMap cover;
    cover.SetCoverTypes(0, 5);
    try
    {
        fs::RamStream stream;
        stream.Attach(data, size);
        fs::Chunky chunky(stream);
        impass.Load(chunky, kWidth, kLength);
        if (!impass.IsBuilt())
        {
            impass.Regenerate(kWidth, kLength);
        }
        cover.Load(chunky, 24, 20);
        fs::Chunky::ChunkHeader next;
        if (chunky.PeekNextChunk(next) && next.IsFolder() && next.GetId() == fs::ChunkId("PFDR"))
        {
            Pathfinder pathfinder(impass, {ImpassMap::kLand, ImpassMap::kLand | 0x02});
            if (pathfinder.Load(chunky))
            {
                Check(pathfinder.GetPreciseMap().GetWidth() == 24);
                Check(pathfinder.GetPreciseMap().GetLayerCount() == 2);
                const auto saved = Bytes([&](fs::Chunky& c) { pathfinder.Save(c); });
                fs::RamStream again;
                again.Attach(saved.data(), saved.size());
                fs::Chunky reader(again);
                Pathfinder twin(impass, {ImpassMap::kLand, ImpassMap::kLand | 0x02});
                Check(twin.Load(reader));
                Check(Bytes([&](fs::Chunky& c) { twin.Save(c); }) == saved);
            }
        }
    }
    catch (const fs::Chunky::Exception&)
    {
        return 0;
    }
    if (impass.IsLoaded())
    {
        const auto saved = Bytes([&](fs::Chunky& c) { impass.Save(c); });
        fs::RamStream again;
        again.Attach(saved.data(), saved.size());
        fs::Chunky reader(again);
        ImpassMap twin;
        twin.Load(reader, kWidth, kLength);
        Check(twin.IsLoaded());
        Check(Bytes([&](fs::Chunky& c) { twin.Save(c); }) == saved);
    }
    if (cover.IsLoaded())
    {
        Check(cover.GetGrid().GetWidth() == 24 && cover.GetGrid().GetHeight() == 20);
    }
    return 0;
}
