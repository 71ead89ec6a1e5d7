#pragma once

// A strip drawn as a ribbon: the strip's curve walked by arc length into cross-sections (two
// vertices each, left edge then right edge), whose quads are cut into one piece per terrain
// chunk; every quad of a piece is clipped to the terrain's own triangles so that each piece
// triangle lies flat on one terrain triangle, and each piece vertex is lifted onto the ground.
// A cell (c, r) is split like the drawn ground: cells whose column and row have the same parity
// along the diagonal from their lower corner to the opposite one, the others along the other
// diagonal. The terrain grid's spacing is 1 world unit. Main and render thread; the scratch
// corners of the clip are shared by all ribbons, so two ribbons are never built at once.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/vector.h"
#include "game/dirt/strippiece.h"
#include "game/dirt/terraingrid.h"

namespace pm
{
class Texture;
}

namespace Dirt
{
class HeightAccessor;
class StripCurve;

// One key of a strip's colour ramp: a curve parameter (0 .. 1) and a colour 0xAARRGGBB.
struct StripColourKey
{
    friend bool operator==(const StripColourKey&, const StripColourKey&) = default;

    float position = 0.0f;
    uint32_t colour = 0xFFFFFFFF;
};
using StripColourKeys = std::vector<StripColourKey>;

// One edge point of a cross-section; the height is applied to the piece vertices instead.
struct RibbonVertex
{
    float x = 0.0f;
    float z = 0.0f;
    float height = 0.0f;
    uint32_t colour = 0;
    float u = 0.0f;  // across, 0 .. 1 inside the texture
    float v = 0.0f;  // along, 0 .. 1 inside one texture repeat
};

// The chunk grid the pieces are cut by: the world rectangle it divides into columns x rows.
struct StripChunkLayout
{
    WorldRect world;
    uint32_t columns = 0;
    uint32_t rows = 0;
};

class StripRibbon
{
public:
    // The rectangle that holds nothing.
    static constexpr WorldRect kEmptyBounds{3.4028235e38f, -3.4028235e38f, 3.4028235e38f,
                                            -3.4028235e38f};
    // More cross-sections than this are never built (a ribbon of an absurd length or tiling).
    static constexpr uint32_t kMaxCrossSections = 1u << 16;

    StripRibbon() = default;
    // The vertex arrays, textures, signs, UV rectangle, bounds, chunk range and each piece's
    // chunk and vertex range; no clipped triangles and no mesh entries.
    StripRibbon(const StripRibbon& other);
    StripRibbon& operator=(const StripRibbon&) = delete;

    // Cross-sections
    std::vector<RibbonVertex> vertices;            // two per cross-section: left, right
    std::vector<Math::Vector2f> secondDirections;  // per vertex (-Tx, Tz)
    std::vector<Math::Vector2f> firstDirections;   // per vertex (Tz, Tx)
    // Pieces, at most one per chunk
    std::vector<std::unique_ptr<StripPiece>> pieces;
    // Drawing (textures not owned, may be null)
    const pm::Texture* diffuse = nullptr;
    const pm::Texture* specular = nullptr;
    const pm::Texture* bump = nullptr;
    float signU = 1.0f;                          // -1 when mirrored across
    float signV = 1.0f;                          // -1 when reversed along
    float uvRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};  // offset u, offset v, scale u, scale v
    WorldRect bounds = kEmptyBounds;
    ChunkRange chunkRange;  // set when the strip is filed

    // The piece of a chunk, or null.
    StripPiece* FindPiece(int32_t column, int32_t row) const;
};

// What the cross-section walk is given besides the curve and the colour keys.
struct RibbonSettings
{
    bool mirror = false;
    bool reverse = false;
    float tiling = 0.1f;  // texture repeats per world unit along the strip
    float insetU = 0.0f;  // half a texel across and along
    float insetV = 0.0f;
};

// The cross-section walk: the vertices, directions and bounds of the ribbon (pieces untouched).
// A tiling that is not a positive finite number, or a walk of more than kMaxCrossSections,
// gives no cross-sections.
void BuildRibbon(const StripCurve& curve, const StripColourKeys& keys,
                 const RibbonSettings& settings, StripRibbon& ribbon);
// The ramp's colour at the curve parameter t, keys clamped at both ends (0xFFFFFFFF without
// keys).
uint32_t StripColourAt(const StripColourKeys& keys, float t);

// The chunks a world rectangle touches: per axis floor((value - world min) / chunk size), each
// clamped to 0 .. count - 1.
ChunkRange StripChunkRange(const StripChunkLayout& layout, const WorldRect& rect);

// Makes the ribbon's pieces: every quad joins the piece of each chunk of its bounding
// rectangle, then each piece is clipped to the terrain triangles of its chunk and lifted. The
// old pieces must be gone (their mesh entries removed first); without drawable nothing is made.
void MakePieces(StripRibbon& ribbon, const StripChunkLayout& layout, bool drawable,
                const TerrainGrid& grid, const HeightAccessor& heights);
// Clips every quad of the piece's vertex range to the terrain triangles of the cell rectangle
// (inclusive cells; an empty rectangle adds nothing).
void ClipPiece(StripPiece& piece, const TerrainGrid& grid, const SampleRect& cells);
}  // namespace Dirt
