// Fuzz target: the terrain's save data. The first byte chooses the part: with bit 3 set, the
// ground-texture compositor's COMP (page sizes RCNG, tile layers RCTI with their masks read as
// IMAG pictures and the chunks' usage, splats and strips) as the drawing reads it, for the chunk
// grid the second byte gives (low four bits columns - 1, high four rows - 1); else bits 1 and
// 2 give the TERR reader building the terrain object (bit 0: whether the water heights are read;
// its chunk records' WCNK and the water settings' texture names among it), the material chunk
// TMAT, the texture object's TTEX, or the shoreline mask over a small grid of heights the input
// gives. With bit 4 set (and bit 3 clear) the grass chunks as the drawing's grass reads them:
// bit 0 set a chunk's grass cells GRAS (at most 32 cells a side), clear the grass manager's GMGR.
// Bad input must be refused only by the stream and chunk exceptions; what reads must write bytes
// that read back and write the same bytes; the mask must be that of the plain rule.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "chunkroundtrip.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/dirt/grasssave.h"
#include "game/dirt/rendercomposite.h"
#include "game/dirt/shorelinemask.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terrainmaterial.h"
#include "game/dirt/terrainsavechunk.h"
#include "game/dirt/terraintextureload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
std::unique_ptr<Dirt::Terrain> Load(const uint8_t* data, size_t size, bool loadWater)
{
    fs::RamStream stream;
    stream.Attach(data, size);
    fs::Chunky reader(stream);
    float fog = 0.0f;
    return Dirt::LoadTerrain(reader, &fog, loadWater);
}

std::vector<uint8_t> Save(const Dirt::Terrain& terrain)
{
    fs::RamStream stream;
    stream.Open(0);
    fs::Chunky writer(stream);
    Dirt::SaveTerrain(writer, terrain);
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

int FuzzTerrain(const uint8_t* data, size_t size, bool loadWater)
{
    std::unique_ptr<Dirt::Terrain> terrain;
    try
    {
        terrain = Load(data, size, loadWater);
    }
    catch (const fs::ByteStream::Exception&)
    {
        return 0;
    }
    if (terrain == nullptr)
    {
        return 0;
    }
    const std::vector<uint8_t> first = Save(*terrain);
    const std::unique_ptr<Dirt::Terrain> again = Load(first.data(), first.size(), loadWater);
    if (again == nullptr || Save(*again) != first)
    {
        std::abort();
    }
    return 0;
}

// Every cell the material answers names an entry or none, and positions outside answer none.
bool MaterialAnswersInRange(const Dirt::TerrainMaterial& material)
{
    const auto count = static_cast<uint32_t>(material.GetMaterialCount());
    for (uint32_t row = 0; row < material.GetGridHeight() && row < 64; ++row)
    {
        for (uint32_t column = 0; column < material.GetGridWidth() && column < 64; ++column)
        {
            const uint8_t cell = material.GetMaterialAtCell(column, row);
            if ((cell == TerrainMaterialInterface::kNoMaterial || cell >= count) !=
                (material.GetMaterialName(cell) == nullptr))
            {
                return false;
            }
        }
    }
    return material.GetMaterialAt(64.0f, 0.0f) == TerrainMaterialInterface::kNoMaterial &&
           material.GetMaterialAtCell(material.GetGridWidth(), 0) ==
               TerrainMaterialInterface::kNoMaterial;
}

// The drawing's compositor with the settings it keeps a pointer to; no device.
struct Composite
{
    Dirt::TerrainTextureSettings settings;
    Dirt::TT::RenderComposite composite{settings, nullptr};
};

// What the compositor read stays within its limits: at most its eight layers, each named.
bool CompositeInRange(const Composite& read)
{
    const Dirt::TileCompositorInterface& tiles = read.composite;
    if (tiles.GetLayerCount() > Dirt::TT::RenderCompositeTiles::kLayerCount)
    {
        return false;
    }
    for (uint32_t layer = 0; layer < tiles.GetLayerCount(); ++layer)
    {
        if (tiles.GetLayerNameA(layer) == nullptr || tiles.GetLayerNameB(layer) == nullptr)
        {
            return false;
        }
    }
    return tiles.GetLayerNameA(tiles.GetLayerCount()) == nullptr;
}

// A chunk's grass cells as read: no grid is a result too.
struct GrassCellsRead
{
    std::unique_ptr<Dirt::GrassCellGrid> grid;
};

int FuzzGrass(const uint8_t* data, size_t size, bool cells)
{
    constexpr uint32_t kMaxSide = 32;
    if (cells)
    {
        return fuzzsupport::RoundTrip(
            data, size,
            [](fs::Chunky& reader)
            {
                return std::make_unique<GrassCellsRead>(
                    GrassCellsRead{Dirt::ReadGrassCells(reader, kMaxSide)});
            },
            [](const GrassCellsRead& read, fs::Chunky& writer)
            { Dirt::WriteGrassCells(writer, read.grid.get()); },
            [](const GrassCellsRead& read)
            {
                return read.grid == nullptr ||
                       (read.grid->width <= kMaxSide && read.grid->height <= kMaxSide &&
                        read.grid->cells.size() ==
                            static_cast<size_t>(read.grid->width) * read.grid->height);
            });
    }
    return fuzzsupport::RoundTrip(
        data, size,
        [](fs::Chunky& reader) {
            return std::make_unique<Dirt::GrassManagerRecord>(Dirt::ReadGrassManagerRecord(reader));
        },
        [](const Dirt::GrassManagerRecord& record, fs::Chunky& writer)
        { Dirt::WriteGrassManagerRecord(writer, record); },
        [](const Dirt::GrassManagerRecord& record)
        { return record.enabled || record.typeNames.empty(); });
}

// The mask's bit of (x, z) by the rule itself.
bool ShoreBit(uint32_t width, uint32_t height, const std::vector<float>& ground,
              const std::vector<float>& water, int64_t x, int64_t z)
{
    bool wet = false;
    bool dry = false;
    for (int64_t r = z - 3; r <= z + 3; ++r)
    {
        for (int64_t c = x - 3; c <= x + 3; ++c)
        {
            if (r >= 0 && c >= 0 && r < height && c < width)
            {
                const size_t i = static_cast<size_t>(r * width + c);
                (ground[i] < water[i] ? wet : dry) = true;
            }
        }
    }
    return wet && dry;
}

int FuzzMask(const uint8_t* data, size_t size)
{
    if (size < 2)
    {
        return 0;
    }
    const uint32_t width = 1u + data[0] % 48;
    const uint32_t height = 1u + data[1] % 12;
    std::vector<float> ground(static_cast<size_t>(width) * height, 0.0f);
    std::vector<float> water(ground.size(), 0.0f);
    for (size_t i = 0; i < ground.size() && 2 + i < size; ++i)
    {
        ground[i] = static_cast<float>(data[2 + i] & 0x0F);
        water[i] = static_cast<float>(data[2 + i] >> 4);
    }
    const std::vector<uint32_t> words =
        Dirt::ComputeShorelineMask(width, height, ground.data(), water.data());
    const uint32_t wordsPerRow = (width + 31) / 32;
    if (words.size() != static_cast<size_t>(wordsPerRow) * height)
    {
        std::abort();
    }
    for (uint32_t z = 0; z < height; ++z)
    {
        for (uint32_t x = 0; x < wordsPerRow * 32; ++x)
        {
            const bool set = (words[z * wordsPerRow + x / 32] >> (x % 32) & 1u) != 0;
            if (set != (x < width && ShoreBit(width, height, ground, water, x, z)))
            {
                std::abort();
            }
        }
    }
    return 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const uint8_t choice = data[0];
    ++data;
    --size;
    if ((choice & 8) != 0)
    {
        // The next byte gives the chunk grid the usage must match: 1 to 16 columns and rows.
        if (size == 0)
        {
            return 0;
        }
        const uint32_t columns = 1u + (data[0] & 15u);
        const uint32_t rows = 1u + (data[0] >> 4);
        return fuzzsupport::RoundTrip(
            data + 1, size - 1,
            [columns, rows](fs::Chunky& reader)
            {
                auto read = std::make_unique<Composite>();
                read->composite.SetChunkGrid(columns, rows);
                read->composite.Load(reader);
                return read;
            },
            [](const Composite& read, fs::Chunky& writer) { read.composite.Save(writer); },
            CompositeInRange);
    }
    if ((choice & 16) != 0)
    {
        return FuzzGrass(data, size, (choice & 1) != 0);
    }
    switch ((choice >> 1) & 3)
    {
        case 0:
            return FuzzTerrain(data, size, (choice & 1) != 0);
        case 1:
            return fuzzsupport::RoundTrip(
                data, size,
                [](fs::Chunky& reader)
                { return Dirt::TerrainMaterial::Load(reader, 64.0f, 32.0f); },
                [](const Dirt::TerrainMaterial& material, fs::Chunky& writer)
                { material.Save(writer); },
                MaterialAnswersInRange);
        case 2:
            return fuzzsupport::RoundTrip(
                data, size,
                [](fs::Chunky& reader)
                { return Dirt::TerrainTextureLoad::Load(reader, nullptr, nullptr, nullptr); },
                [](const Dirt::TerrainTextureLoad& texture, fs::Chunky& writer)
                { texture.Save(writer); });
        default:
            return FuzzMask(data, size);
    }
}
