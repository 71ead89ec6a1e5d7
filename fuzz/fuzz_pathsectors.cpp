// Fuzz target: the path sector map's reader ("PASM"). The input is a chunk stream; its first
// "PASM" is read into an empty map of the size it names (at most 512 x 512 cells) with two
// pass types. Bad input must be refused (false, the map empty) or end in a chunk exception;
// a map that reads must be sound (every cell and link names a record) and save bytes that
// read back to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "fuzzcheck.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectormap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr uint32_t kPassTypes = 2;

using fuzzsupport::Check;

std::vector<uint8_t> Bytes(const PathSectorMap& map)
{
    fs::RamStream stream;
    stream.Open(0);
    {
        fs::Chunky chunky(stream);
        map.Save(chunky);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try
    {
        // The map is sized as the payload says when "PASM" is the stream's last chunk (as in
        // the seeds), else 16 x 16.
        fs::RamStream stream;
        stream.Attach(data, size);
        fs::Chunky chunky(stream);
        if (!chunky.FindNextChunk(fs::ChunkId("PASM")))
        {
            return 0;
        }
        fs::Chunky::ChunkHeader header;
        chunky.PeekNextChunk(header);
        int32_t width = 0;
        int32_t height = 0;
        if (header.GetSize() >= 12 && header.GetSize() <= size)
        {
            const uint8_t* payload = data + (size - header.GetSize());
            std::memcpy(&width, payload + 4, 4);
            std::memcpy(&height, payload + 8, 4);
        }
        if (width <= 0 || height <= 0 || width > 512 || height > 512)
        {
            width = height = 16;
        }
        PathSectorMap map;
        if (!map.Load(chunky, width, height, kPassTypes))
        {
            Check(map.GetRecordCount() == 0 && !map.IsLoaded());
            return 0;
        }
        Check(map.GetWidth() == width && map.GetHeight() == height);
        for (const uint16_t id : map.GetGrid().data)
        {
            Check(map.GetSector(id) != nullptr);
        }
        for (const auto& sector : map.GetRecords())
        {
            for (const SectorLinkList& list : sector->lists)
            {
                for (const SectorLink& link : list.GetLinks())
                {
                    Check(map.GetSector(link.neighbour) != nullptr);
                }
            }
        }
        const std::vector<uint8_t> saved = Bytes(map);
        fs::RamStream again;
        again.Attach(saved.data(), saved.size());
        fs::Chunky reader(again);
        PathSectorMap twin;
        Check(twin.Load(reader, width, height, kPassTypes));
        Check(Bytes(twin) == saved);
    }
    catch (const fs::Chunky::Exception&)
    {
    }
    return 0;
}
