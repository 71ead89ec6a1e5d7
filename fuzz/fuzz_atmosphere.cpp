// Fuzz target: the atmosphere readers over arbitrary bytes. The first byte picks the reader:
// 0 a whole file ("APRE" around "ATMO"), 1 the same with the world's visual settings as the
// "VIZW" target, 2 to 13 one data chunk (its version in the next four bytes, the rest its
// payload): "SUN ", "SOLD", "AMBL", "FOG ", "EXPO", "SKY ", "WIND", "MENV", "FX  ", "LGRD",
// "WETH" and "FDAT" inside "FOGC". Bad input may only raise the stream or chunk exceptions and
// leaves the atmosphere as it was; what is accepted writes, reads back and writes the same
// bytes again.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "fuzzcheck.h"
#include "game/viz/atmosphereworldvisuals.h"
#include "game/viz/worldviscontext.h"
#include "shared/renderanim/atmospherefile.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/lightgridimpl.h"

namespace
{
using fuzzsupport::Check;

// Collects what a writer puts into a memory stream and returns it as a copy that outlives the
// stream. The Chunky is gone before the buffer is read. Nothing is caught here, so a writer that
// throws ends the run as a failure, whereas Read turns a stream exception into false.
std::vector<uint8_t> Written(const std::function<void(fs::Chunky&)>& write)
{
    fs::RamStream stream;
    Check(stream.Open(1024));
    {
        fs::Chunky chunky(stream);
        write(chunky);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// Runs the reader; false when it threw one of the readers' exceptions.
bool Read(const std::vector<uint8_t>& bytes, const std::function<void(fs::Chunky&)>& read)
{
    fs::RamStream stream;
    Check(stream.Attach(bytes.data(), bytes.size()));
    try
    {
        fs::Chunky chunky(stream);
        read(chunky);
        return true;
    }
    catch (const fs::ByteStream::Exception&)
    {
        // Only this exception type and those derived from it count as a refusal; anything else a
        // reader throws passes through and stops the fuzzer.
        return false;
    }
}

// Wraps the atmosphere in the same folder and version that FuzzFile asks for, so the result can be
// read straight back. A null v writes without visual settings.
std::vector<uint8_t> FileOf(const ra::Atmosphere& atmosphere, const ra::AtmosphereWorldVisuals* v)
{
    return Written(
        [&](fs::Chunky& chunky)
        {
            chunky.WriteFolderChunk("APRE", ra::kAtmosphereFileVersion);
            ra::WriteAtmosphere(chunky, atmosphere, v);
            chunky.PopChunk();
        });
}

void FuzzFile(const uint8_t* data, size_t size, bool withVisuals)
{
    WorldVisContext context;
    AtmosphereWorldVisualsOfContext visuals(context);
    ra::AtmosphereWorldVisuals* target = withVisuals ? &visuals : nullptr;
    ra::Atmosphere atmosphere;
    // A marker value: if a refused read changes the heading, the check for 11 after it fails.
    atmosphere.GetData().sun.heading = 11.0f;
    const std::vector<uint8_t> input(data, data + size);
    const bool read =
        Read(input,
             [&](fs::Chunky& chunky)
             {
                 chunky.ReadFolderChunk("APRE", ra::kAtmosphereFileVersion);
                 ra::ReadAtmosphere(chunky, target, atmosphere, ra::atmosphereblock::kAll, false);
             });
    if (!read)
    {
        Check(atmosphere.GetData().sun.heading == 11.0f);
        Check(atmosphere.GetLightGrid() == nullptr);
        return;
    }
    // The baseline is the first written form, not the input, because accepted bytes need not match
    // what the writer produces. From here on, a second read and write must reproduce it exactly.
    const std::vector<uint8_t> first = FileOf(atmosphere, target);
    ra::Atmosphere again;
    // Refusing our own output is a failure, unlike refusing the input. The atmosphere is a fresh
    // one, but the visuals target is the one the first read filled.
    Check(Read(first,
               [&](fs::Chunky& chunky)
               {
                   chunky.ReadFolderChunk("APRE", ra::kAtmosphereFileVersion);
                   ra::ReadAtmosphere(chunky, target, again, ra::atmosphereblock::kAll, false);
               }));
    Check(FileOf(again, target) == first);
}

// One chunk's payload under its id and the given version, read and round-tripped.
template <class Block>
void FuzzChunk(const char* id, uint32_t version, const uint8_t* payload, size_t size,
               void (*read)(fs::Chunky&, Block&), void (*write)(fs::Chunky&, const Block&))
{
    // The chunk header is produced by the writer, so it is well formed and the fuzzed bytes reach
    // the reader as payload instead of being lost on a broken header. The version stays arbitrary.
    const std::vector<uint8_t> input = Written(
        [&](fs::Chunky& chunky)
        {
            chunky.WriteDataChunk(fs::ChunkId::FromText(id), version);
            chunky.GetAdapter().WriteBytes(payload, size);
            chunky.PopChunk();
        });
    Block block;
    // A refused block is dropped without a look at its contents; only the whole-file path checks
    // that a refusal changes nothing.
    if (!Read(input, [&](fs::Chunky& chunky) { read(chunky, block); }))
    {
        return;
    }
    const std::vector<uint8_t> first = Written([&](fs::Chunky& chunky) { write(chunky, block); });
    Block again;
    Check(Read(first, [&](fs::Chunky& chunky) { read(chunky, again); }));
    Check(Written([&](fs::Chunky& chunky) { write(chunky, again); }) == first);
}

// Separate from FuzzChunk because the reader returns an owned grid instead of filling a block.
// That grid may be null, which counts as accepted and has to survive the round trip too.
void FuzzLightGrid(uint32_t version, const uint8_t* payload, size_t size)
{
    const std::vector<uint8_t> input = Written(
        [&](fs::Chunky& chunky)
        {
            chunky.WriteDataChunk("LGRD", version);
            chunky.GetAdapter().WriteBytes(payload, size);
            chunky.PopChunk();
        });
    std::unique_ptr<LightGridImpl> grid;
    if (!Read(input, [&](fs::Chunky& chunky) { grid = ra::ReadLightGridChunk(chunky); }))
    {
        return;
    }
    if (grid != nullptr)
    {
        // Sampling anywhere stays inside the cells.
        LightGrid::Coefficients out;
        // Takes a point one unit outside two edges, then the origin, wherever that lies in
        // relation to the grid, and last the exact corner of largest x and smallest z.
        grid->Sample({grid->GetMinX() - 1.0f, 0.0f, grid->GetMaxZ() + 1.0f}, out);
        grid->Sample({0.0f, 0.0f, 0.0f}, out);
        grid->SampleNearest({grid->GetMaxX(), 0.0f, grid->GetMinZ()}, out);
        // Each count is widened before multiplying, so a large product is not cut short: 70000 by
        // 70000 is 4900000000, more than 32 bits hold.
        Check(grid->GetCells().size() ==
              static_cast<size_t>(grid->GetColumns()) * static_cast<size_t>(grid->GetRows()));
    }
    const std::vector<uint8_t> first =
        Written([&](fs::Chunky& chunky) { ra::WriteLightGridChunk(chunky, grid.get()); });
    std::unique_ptr<LightGridImpl> again;
    Check(Read(first, [&](fs::Chunky& chunky) { again = ra::ReadLightGridChunk(chunky); }));
    Check(Written([&](fs::Chunky& chunky) { ra::WriteLightGridChunk(chunky, again.get()); }) ==
          first);
}

// Only the inner chunk's version is fuzzed; the folder keeps a fixed one. The two pops close the
// data chunk first, then the folder.
void FuzzFogBase(uint32_t version, const uint8_t* payload, size_t size)
{
    const std::vector<uint8_t> input = Written(
        [&](fs::Chunky& chunky)
        {
            chunky.WriteFolderChunk("FOGC", 1000);
            chunky.WriteDataChunk("FDAT", version);
            chunky.GetAdapter().WriteBytes(payload, size);
            chunky.PopChunk();
            chunky.PopChunk();
        });
    float height = 0.0f;
    // The result is ignored on purpose: acceptance and refusal are both fine, and no writer is
    // used here to compare against.
    Read(input, [&](fs::Chunky& chunky) { ra::ReadFogBaseHeightChunk(chunky, height); });
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Splits the input by its first byte. For example, the bytes 02 E8 03 00 00 followed by a payload
// select the "SUN " reader with version 1000, and the payload starts at byte 5.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
    {
        return 0;
    }
    const uint8_t mode = data[0];
    if (mode <= 1)
    {
        // These modes have no version field, so everything after the first byte is the file; a
        // one-byte input gives an empty file.
        FuzzFile(data + 1, size - 1, mode == 1);
        return 0;
    }
    // One mode byte and four version bytes are needed; exactly five leave an empty payload, which
    // is still tried.
    if (size < 5)
    {
        return 0;
    }
    uint32_t version = 0;
    // Copied instead of read through a pointer because data + 1 need not be aligned for a
    // uint32_t.
    std::memcpy(&version, data + 1, sizeof(version));  // little-endian on this platform
    const uint8_t* payload = data + 5;
    const size_t bytes = size - 5;
    switch (mode)
    {
        case 2:
            // The block type is deduced from both function pointers, so pairing a reader with
            // another block's writer does not compile.
            FuzzChunk("SUN ", version, payload, bytes, ra::ReadSunChunk, ra::WriteSunChunk);
            break;
        case 3:
            FuzzChunk("SOLD", version, payload, bytes, ra::ReadSoldierLightChunk,
                      ra::WriteSoldierLightChunk);
            break;
        case 4:
            FuzzChunk("AMBL", version, payload, bytes, ra::ReadAmbientChunk, ra::WriteAmbientChunk);
            break;
        case 5:
            FuzzChunk("FOG ", version, payload, bytes, ra::ReadFogChunk, ra::WriteFogChunk);
            break;
        case 6:
            FuzzChunk("EXPO", version, payload, bytes, ra::ReadExposureChunk,
                      ra::WriteExposureChunk);
            break;
        case 7:
            FuzzChunk("SKY ", version, payload, bytes, ra::ReadSkyChunk, ra::WriteSkyChunk);
            break;
        case 8:
            FuzzChunk("WIND", version, payload, bytes, ra::ReadWindChunk, ra::WriteWindChunk);
            break;
        case 9:
            FuzzChunk("MENV", version, payload, bytes, ra::ReadEnvironmentMapChunk,
                      ra::WriteEnvironmentMapChunk);
            break;
        case 10:
            FuzzChunk("FX  ", version, payload, bytes, ra::ReadEffectLightChunk,
                      ra::WriteEffectLightChunk);
            break;
        case 11:
            FuzzLightGrid(version, payload, bytes);
            break;
        case 12:
            FuzzChunk("WETH", version, payload, bytes, ra::ReadWeatherChunk, ra::WriteWeatherChunk);
            break;
        case 13:
            FuzzFogBase(version, payload, bytes);
            break;
        default:
            // First bytes from 14 to 255 select nothing.
            break;
    }
    return 0;
}
