/*
 * Keeps one colour buffer per terrain chunk, with a texture beside it when there is a device, and
 * paints them from a byte map through a palette. Create comes first: it sets the scale, the tile
 * sizes and the region and fills the tiles with a checker pattern. SetPlayRegion then narrows the
 * region, which Update uses to match texels to map cells. Tiles lie row by row in one array, and
 * the region is counted in texels over the whole overlay, not per tile.
 */
#include "game/dirt/overlaytexture.h"

#include <algorithm>

#include "engine/debug/trace.h"
#include "engine/prismel/device.h"
#include "engine/prismel/texture.h"

namespace Dirt
{
namespace
{
// All four bytes are equal, so the colour reads the same in any channel order.
constexpr uint32_t kCheckerColour = 0x80808080u;

// A float truncated to an int32, saturated at the range (sizes come from the terrain's data).
int32_t Truncate(float value)
{
    // Written as a negated comparison so that NaN lands here too and becomes 0. A cast of NaN or
    // of an out-of-range float to an integer is undefined, so both ends are handled before the
    // cast.
    if (!(value > -2147483648.0f))
    {
        return value != value ? 0 : -2147483647 - 1;
    }
    // 2147483647 has no exact float; the test is against 2 to the power 31, the first value that
    // no longer fits.
    if (value >= 2147483648.0f)
    {
        return 2147483647;
    }
    return static_cast<int32_t>(value);
}

// Negative sizes become 0, which Create then treats as a tile of no texels.
uint32_t TruncateUnsigned(float value)
{
    return static_cast<uint32_t>(std::max(Truncate(value), 0));
}
}  // namespace

OverlayTexture::OverlayTexture(pm::Device* device) : m_device(device) {}

// Defined here, where pm::Texture is complete; the header only declares it, and the tiles'
// unique_ptr needs the full type to delete it.
OverlayTexture::~OverlayTexture() = default;

// May be called again: the old tiles go first, and the region returns to the whole world, so
// SetPlayRegion has to follow each call.
void OverlayTexture::Create(float worldWidth, float worldLength, uint32_t tilesAcross,
                            uint32_t tilesDown)
{
    m_tiles.clear();
    m_available = false;
    m_scaleX = 1.0f;
    m_scaleZ = 1.0f;
    const uint32_t width = TruncateUnsigned(worldWidth);
    const uint32_t length = TruncateUnsigned(worldLength);
    // Whole division: 1000 texels over 3 tiles give tiles of 333, and the last texel belongs to no
    // tile. A count of zero gives size 0 and is turned away below.
    m_tileWidth = tilesAcross != 0 ? width / tilesAcross : 0;
    m_tileHeight = tilesDown != 0 ? length / tilesDown : 0;
    // Inclusive ends: a width of 512 gives 0 to 511, and a width of 0 gives 0 to -1, an empty
    // region that Update refuses.
    m_region = SampleRect{0, static_cast<int32_t>(width) - 1, 0, static_cast<int32_t>(length) - 1};
    if (m_tileWidth == 0 || m_tileHeight == 0 ||
        m_tileWidth > static_cast<uint32_t>(pm::Texture::kMaxSide) ||
        m_tileHeight > static_cast<uint32_t>(pm::Texture::kMaxSide))
    {
        m_columns = m_rows = m_tileWidth = m_tileHeight = 0;
        // Zero counts both ways leave the overlay empty without a trace. With only one of them
        // zero, the max calls keep the divisions below valid.
        if (tilesAcross != 0 || tilesDown != 0)
        {
            dbTracef("RENDERING -- Couldn't build overlay texture: tiles of %u x %u texels",
                     width / std::max(tilesAcross, 1u), length / std::max(tilesDown, 1u));
        }
        return;
    }
    m_columns = tilesAcross;
    m_rows = tilesDown;
    std::vector<uint32_t> checker(static_cast<size_t>(m_tileWidth) * m_tileHeight);
    for (uint32_t v = 0; v < m_tileHeight; ++v)
    {
        for (uint32_t u = 0; u < m_tileWidth; ++u)
        {
            // Texels whose u and v are both even or both odd get the colour, the others 0: (0,0)
            // and (1,1) are coloured, (1,0) is not.
            checker[static_cast<size_t>(v) * m_tileWidth + u] =
                ((u ^ v) & 1u) == 0 ? kCheckerColour : 0u;
        }
    }
    pm::Texture::Format format;
    format.width = static_cast<int32_t>(m_tileWidth);
    format.height = static_cast<int32_t>(m_tileHeight);
    format.texelType = pm::Texture::kTexelColour32Alpha;
    m_tiles.resize(static_cast<size_t>(m_columns) * m_rows);
    for (Tile& tile : m_tiles)
    {
        tile.texels = checker;
        // Without a device the tile still keeps its texels, so Update and GetTileTexels work; only
        // the texture stays null.
        if (m_device == nullptr)
        {
            continue;
        }
        tile.texture =
            m_device->CreateTexture(format, "Terrain overlay texture", pm::Texture::kUsageDefault);
        if (tile.texture == nullptr ||
            !tile.texture->Upload(reinterpret_cast<const uint8_t*>(checker.data()),
                                  checker.size() * sizeof(uint32_t)))
        {
            dbTracef("RENDERING -- Couldn't build overlay texture: tiles of %u x %u texels",
                     m_tileWidth, m_tileHeight);
            // One failed tile drops them all. With no columns or rows both getters answer nothing,
            // and Update stops at the empty list.
            m_tiles.clear();
            m_columns = m_rows = 0;
            return;
        }
    }
    m_available = m_device != nullptr;
}

// Centres the play area. With scale 1, a world of 1024 and a play width of 512, x0 is 256 and x1
// is 256 + 512 - 1 = 767.
void OverlayTexture::SetPlayRegion(float worldWidth, float worldLength, float playWidth,
                                   float playLength)
{
    m_region.x0 = Truncate(m_scaleX * (worldWidth - playWidth) * 0.5f);
    m_region.x1 = m_region.x0 + Truncate(m_scaleX * playWidth) - 1;
    m_region.z0 = Truncate(m_scaleZ * (worldLength - playLength) * 0.5f);
    m_region.z1 = m_region.z0 + Truncate(m_scaleZ * playLength) - 1;
}

const pm::Texture* OverlayTexture::GetTileTexture(int32_t column, int32_t row) const
{
    if (!m_available || column < 0 || row < 0 || static_cast<uint32_t>(column) >= m_columns ||
        static_cast<uint32_t>(row) >= m_rows)
    {
        return nullptr;
    }
    return m_tiles[static_cast<size_t>(row) * m_columns + static_cast<size_t>(column)]
        .texture.get();
}

// Does not ask whether the overlay is available, so the colours can be read without a device. The
// empty list is static so that the returned reference stays valid.
const std::vector<uint32_t>& OverlayTexture::GetTileTexels(int32_t column, int32_t row) const
{
    static const std::vector<uint32_t> kNone;
    if (column < 0 || row < 0 || static_cast<uint32_t>(column) >= m_columns ||
        static_cast<uint32_t>(row) >= m_rows)
    {
        return kNone;
    }
    return m_tiles[static_cast<size_t>(row) * m_columns + static_cast<size_t>(column)].texels;
}

bool OverlayTexture::Update(const uint8_t* map, uint32_t mapWidth, uint32_t mapHeight,
                            const uint32_t* palette, uint32_t paletteSize)
{
    if (m_tiles.empty() || m_tileWidth == 0 || m_tileHeight == 0 || map == nullptr ||
        mapWidth == 0 || mapHeight == 0 || palette == nullptr || paletteSize == 0 ||
        m_region.x1 < m_region.x0 || m_region.z1 < m_region.z0)
    {
        return false;
    }
    // A texel's map cell counts from the region's corner: cells x texels over the region's
    // texels, in whole numbers (exact for any ratio), never past the map.
    const int64_t regionWidth = int64_t{m_region.x1} - m_region.x0 + 1;
    const int64_t regionLength = int64_t{m_region.z1} - m_region.z0 + 1;
    // With 64 cells over 256 texels, texel 5 falls in cell 5 * 64 / 256 = 1 and texel 255 in cell
    // 63. The product is taken in 64 bits because it can pass the 32-bit range.
    auto cell = [](int64_t texel, uint32_t cells, int64_t texels) {
        return static_cast<uint32_t>(std::min<int64_t>(texel * cells / texels, int64_t{cells} - 1));
    };
    bool written = true;
    for (uint32_t row = 0; row < m_rows; ++row)
    {
        for (uint32_t column = 0; column < m_columns; ++column)
        {
            Tile& tile = m_tiles[static_cast<size_t>(row) * m_columns + column];
            for (uint32_t v = 0; v < m_tileHeight; ++v)
            {
                // Position in the whole overlay: row 1 of tiles 128 high with v = 3 is z 131, so
                // the picture runs on across tile borders.
                const int64_t z = int64_t{row} * m_tileHeight + v;
                const bool insideZ = z >= m_region.z0 && z <= m_region.z1;
                const uint32_t n = insideZ ? cell(z - m_region.z0, mapHeight, regionLength) : 0;
                for (uint32_t u = 0; u < m_tileWidth; ++u)
                {
                    const int64_t x = int64_t{column} * m_tileWidth + u;
                    uint32_t colour = kOutsideColour;
                    if (insideZ && x >= m_region.x0 && x <= m_region.x1)
                    {
                        const uint32_t m = cell(x - m_region.x0, mapWidth, regionWidth);
                        const uint8_t value = map[static_cast<size_t>(n) * mapWidth + m];
                        // A map value past the palette keeps the outside colour instead of reading
                        // beyond the array.
                        if (value < paletteSize)
                        {
                            colour = palette[value];
                        }
                    }
                    tile.texels[static_cast<size_t>(v) * m_tileWidth + u] = colour;
                }
            }
            if (tile.texture != nullptr &&
                !tile.texture->Upload(reinterpret_cast<const uint8_t*>(tile.texels.data()),
                                      tile.texels.size() * sizeof(uint32_t)))
            {
                // A failed upload does not stop the loop: the other tiles are still painted, and
                // this tile's texels already hold the new colours.
                written = false;
            }
        }
    }
    return written;
}

// The flag limits the trace to one per object, however often this is called.
void OverlayTexture::DrawTerrainTypeOverlay()
{
    if (!m_drawTraced)
    {
        dbTracef("RENDERING -- the terrain type overlay is not offered: nothing drawn");
        m_drawTraced = true;
    }
}
}  // namespace Dirt
