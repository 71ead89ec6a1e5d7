/*
 * Turns a strip's curve into a ribbon of textured cross-sections and cuts that ribbon into pieces
 * that follow the terrain. BuildRibbon walks the curve by arc length and stores two vertices per
 * cross-section, left then right, so the quad between sections i and i + 1 uses vertices 2i to 2i
 * + 3. MakePieces then assigns those quads to the chunks they touch, has ClipPiece cut them along
 * the terrain triangles and finally lifts the result. Pieces refer to ribbon vertices by index and
 * to the ribbon by pointer, so the ribbon must be built first and must stay in place while they
 * are used. Clipping goes through one static scratch list, so two clips must not overlap.
 */
#include "game/dirt/stripribbon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "engine/debug/trace.h"
#include "engine/math/colourpacking.h"
#include "game/dirt/heightaccessor.h"
#include "game/dirt/polyclip.h"
#include "game/dirt/stripcurve.h"

namespace Dirt
{
namespace
{
// Corners on the diagonal shared by a quad's two triangles can come out a little outside both
// through rounding. A weight of -0.003 still counts as inside, -0.01 does not.
constexpr float kBarycentricSlack = 0.005f;
constexpr size_t kScratchReserve = 2048;

// The clip's corners with their attributes, shared by every ribbon.
struct ScratchCorner
{
    float x = 0.0f;
    float z = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    Math::Vector2f firstDirection;
    Math::Vector2f secondDirection;
    uint32_t colour = 0xFF000000;
};

std::vector<ScratchCorner>& ScratchCorners()
{
    // Built on the first call and kept afterwards; clearing it for each quad keeps its memory, so
    // clipping seldom allocates.
    static std::vector<ScratchCorner> corners = []
    {
        std::vector<ScratchCorner> list;
        list.reserve(kScratchReserve);
        return list;
    }();
    return corners;
}

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

uint8_t Channel(uint32_t colour, int shift)
{
    return static_cast<uint8_t>((colour >> shift) & 0xFFu);
}

void Grow(WorldRect& rect, float x, float z)
{
    rect.minX = std::min(rect.minX, x);
    rect.maxX = std::max(rect.maxX, x);
    rect.minZ = std::min(rect.minZ, z);
    rect.maxZ = std::max(rect.maxZ, z);
}

// Appends the two edge vertices of the cross-section at arc length s with the texture
// coordinate v along.
class CrossSectionWriter
{
public:
    // Keeps references, so the curve, keys, settings and ribbon must outlive the writer.
    CrossSectionWriter(const StripCurve& curve, const StripColourKeys& keys,
                       const RibbonSettings& settings, StripRibbon& ribbon)
        : m_curve(curve), m_keys(keys), m_settings(settings), m_ribbon(ribbon)
    {
    }

    // Sections must be added in order along the curve with one writer per ribbon, because the
    // direction of the previous section is reused where the curve gives none.
    void Add(float s, float v)
    {
        float t = m_curve.ParameterAtLength(s);
        if (t == StripCurve::kNotFound)
        {
            // The damped search is a second try, made when the plain one finds no parameter.
            t = m_curve.ParameterAtLengthDamped(s);
        }
        if (t == StripCurve::kNotFound)
        {
            dbTracef("Warning: RenderCompositeStrips AddStripSegment : time == FLT_MAX");
            // The end of the curve stands in, so the section is still written and the number of
            // sections stays as BuildRibbon counted it.
            t = 1.0f;
        }
        Math::Vector2f position;
        Math::Vector2f derivative;
        m_curve.Evaluate(t, &position, &derivative);
        const float speed = std::sqrt(derivative.x * derivative.x + derivative.y * derivative.y);
        // Where the curve stops (repeated control points) the previous direction goes on.
        if (speed > 0.0f && std::isfinite(speed))
        {
            m_tangent = {derivative.x / speed, derivative.y / speed};
        }
        const Math::Vector2f tangent = m_tangent;
        const StripCurve* width = m_curve.GetWidthCurve();
        // Without a width curve both edge vertices fall on the same point and the section has no
        // width.
        const float half = (width != nullptr ? width->ValueAt(t) : 0.0f) * 0.5f;
        const uint32_t colour = StripColourAt(m_keys, t);
        // The tangent turned a quarter in the ground plane. A strip heading along +z, tangent (0,
        // 1), gets the normal (1, 0), so its right edge lies towards +x.
        const Math::Vector2f normal{tangent.y, -tangent.x};
        const float hu = m_settings.insetU;
        // With insetU = 0.1 the left edge gets 0.1 and the right edge 0.9; mirroring swaps them.
        const float leftU = m_settings.mirror ? 1.0f - hu : hu;
        const float rightU = m_settings.mirror ? hu : 1.0f - hu;
        const RibbonVertex left{
            position.x - normal.x * half, position.y - normal.y * half, 0.0f, colour, leftU, v};
        const RibbonVertex right{
            position.x + normal.x * half, position.y + normal.y * half, 0.0f, colour, rightU, v};
        // Left goes in before right, which makes even indices left and odd ones right. The three
        // lists grow together because Interpolate reads them with the same index.
        for (const RibbonVertex& vertex : {left, right})
        {
            m_ribbon.vertices.push_back(vertex);
            // Both directions have unit length and stand at right angles: a tangent of (0.6, 0.8)
            // gives (0.8, 0.6) and (-0.6, 0.8).
            m_ribbon.firstDirections.push_back({tangent.y, tangent.x});
            m_ribbon.secondDirections.push_back({-tangent.x, tangent.y});
            Grow(m_ribbon.bounds, vertex.x, vertex.z);
        }
    }

private:
    const StripCurve& m_curve;
    const StripColourKeys& m_keys;
    const RibbonSettings& m_settings;
    StripRibbon& m_ribbon;
    // The starting value serves a curve that has no usable derivative at its very first section.
    Math::Vector2f m_tangent{1.0f, 0.0f};
};

// Twice the signed area of (a, b, c).
float Cross(float ax, float az, float bx, float bz, float cx, float cz)
{
    return (bx - ax) * (cz - az) - (bz - az) * (cx - ax);
}

struct Barycentric
{
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;

    bool Inside() const
    {
        const auto within = [](float w)
        { return w >= -kBarycentricSlack && w <= 1.0f + kBarycentricSlack; };
        return within(a) && within(b) && within(c);
    }
};

// Each weight is the area of the triangle opposite its corner over the whole area, so the winding
// cancels out. For (0, 0), (1, 0), (0, 1) the point (0.25, 0.25) gets 0.5, 0.25 and 0.25. The area
// must not be zero; ClipPiece skips such quads beforehand.
Barycentric BarycentricOf(const RibbonVertex& a, const RibbonVertex& b, const RibbonVertex& c,
                          float x, float z)
{
    const float area = Cross(a.x, a.z, b.x, b.z, c.x, c.z);
    Barycentric out;
    out.a = Cross(x, z, b.x, b.z, c.x, c.z) / area;
    out.b = Cross(a.x, a.z, x, z, c.x, c.z) / area;
    // Taken as the rest, so the weights sum to one up to rounding and a constant attribute stays
    // constant.
    out.c = 1.0f - out.a - out.b;
    return out;
}

// The attributes of the ribbon vertices ia, ib, ic mixed by the weights.
void Interpolate(const StripRibbon& ribbon, uint32_t ia, uint32_t ib, uint32_t ic,
                 const Barycentric& w, ScratchCorner& corner)
{
    const RibbonVertex& a = ribbon.vertices[ia];
    const RibbonVertex& b = ribbon.vertices[ib];
    const RibbonVertex& c = ribbon.vertices[ic];
    const auto mix = [&](float va, float vb, float vc) { return va * w.a + vb * w.b + vc * w.c; };
    const auto mix2 = [&](const std::vector<Math::Vector2f>& list)
    {
        return Math::Vector2f{mix(list[ia].x, list[ib].x, list[ic].x),
                              mix(list[ia].y, list[ib].y, list[ic].y)};
    };
    corner.u = mix(a.u, b.u, c.u);
    corner.v = mix(a.v, b.v, c.v);
    // The mixed directions are not normalised again; between two differing directions the result
    // is shorter than one.
    corner.firstDirection = mix2(ribbon.firstDirections);
    corner.secondDirection = mix2(ribbon.secondDirections);
    constexpr int kShifts[4] = {16, 8, 0, 24};  // red, green, blue, alpha of 0xAARRGGBB
    float channels[4];
    for (int i = 0; i < 4; ++i)
    {
        const int shift = kShifts[i];
        // Weights may lie slightly outside 0..1, so a full channel can exceed 255: 1.005 * 255 is
        // about 256.3. The clamp brings it back to 1.
        channels[i] = Clamp01(mix(static_cast<float>(Channel(a.colour, shift)),
                                  static_cast<float>(Channel(b.colour, shift)),
                                  static_cast<float>(Channel(c.colour, shift))) /
                              255.0f);
    }
    corner.colour = Math::MakeColour(channels[0], channels[1], channels[2], channels[3]).Packed();
}

// The corner's index in the scratch list, by exact x and z.
uint32_t ScratchIndex(std::vector<ScratchCorner>& corners, const ClipPoint& point)
{
    // A linear search is enough because the list holds the corners of a single quad. Corners that
    // differ in the last bit stay separate entries.
    for (size_t i = 0; i < corners.size(); ++i)
    {
        if (corners[i].x == point.x && corners[i].z == point.y)
        {
            return static_cast<uint32_t>(i);
        }
    }
    // Just the place is known here; ClipPiece fills in the attributes once the whole quad has been
    // cut.
    ScratchCorner corner;
    corner.x = point.x;
    corner.z = point.y;
    corners.push_back(corner);
    return static_cast<uint32_t>(corners.size() - 1);
}

// The two terrain triangles of cell (column, row) with its lower corner at (x0, z0).
void CellTriangles(int32_t column, int32_t row, float x0, float z0, ClipTriangle (&out)[2])
{
    const ClipPoint p00{x0, z0};
    const ClipPoint p01{x0, z0 + 1.0f};
    const ClipPoint p10{x0 + 1.0f, z0};
    const ClipPoint p11{x0 + 1.0f, z0 + 1.0f};
    const auto triangle = [](const ClipPoint& a, const ClipPoint& b, const ClipPoint& c) {
        // A clip triangle is stored as one corner and the two edges leaving it.
        return ClipTriangle{a, {b.x - a.x, b.y - a.y}, {c.x - a.x, c.y - a.y}};
    };
    // The diagonal runs from p00 to p11 when column and row are both even or both odd, otherwise
    // from p10 to p01. LiftPiece picks its plane by the same rule, so change both together. All
    // four triangles wind the same way.
    if ((column & 1) == (row & 1))
    {
        out[0] = triangle(p00, p01, p11);
        out[1] = triangle(p00, p11, p10);
    }
    else
    {
        out[0] = triangle(p00, p01, p10);
        out[1] = triangle(p10, p01, p11);
    }
}

// The height cells under a quad: clamped to the grid's cells.
SampleRect QuadCells(const TerrainGrid& grid, const ClipPoint (&quad)[4])
{
    SampleRect cells = SampleRect::Empty();
    for (const ClipPoint& corner : quad)
    {
        const SampleCoord sample = WorldToSample(grid, corner.x, corner.y);
        cells.x0 = std::min(cells.x0, sample.column);
        cells.x1 = std::max(cells.x1, sample.column);
        cells.z0 = std::min(cells.z0, sample.row);
        cells.z1 = std::max(cells.z1, sample.row);
    }
    const int32_t lastColumn = static_cast<int32_t>(grid.width) - 1;
    const int32_t lastRow = static_cast<int32_t>(grid.height) - 1;
    cells.x0 = std::clamp(cells.x0, 0, lastColumn);
    // There is one cell fewer than samples: with 65 samples the last sample is 64 and the last
    // cell 63. A quad wholly past that end gets x0 = 64 and x1 = 63, an empty range that ClipPiece
    // skips.
    cells.x1 = std::min(std::clamp(cells.x1, 0, lastColumn), lastColumn - 1);
    cells.z0 = std::clamp(cells.z0, 0, lastRow);
    cells.z1 = std::min(std::clamp(cells.z1, 0, lastRow), lastRow - 1);
    return cells;
}

using PieceVertexKey = std::array<float, 4>;  // x, z, u, v
}  // namespace

// Copies the pieces as bare entries: chunk and vertex range, with the ribbon pointer set to the
// copy. Their vertices and indices stay empty and the mesh entry null, since that entry belongs to
// the chunk mesh of the original. The new pieces need clipping and lifting before they hold
// triangles.
StripRibbon::StripRibbon(const StripRibbon& other)
    : vertices(other.vertices),
      secondDirections(other.secondDirections),
      firstDirections(other.firstDirections),
      diffuse(other.diffuse),
      specular(other.specular),
      bump(other.bump),
      signU(other.signU),
      signV(other.signV),
      bounds(other.bounds),
      chunkRange(other.chunkRange)
{
    std::copy(std::begin(other.uvRect), std::end(other.uvRect), std::begin(uvRect));
    for (const auto& piece : other.pieces)
    {
        auto copy = std::make_unique<StripPiece>();
        copy->column = piece->column;
        copy->row = piece->row;
        copy->ribbon = this;
        copy->firstVertex = piece->firstVertex;
        copy->lastVertex = piece->lastVertex;
        pieces.push_back(std::move(copy));
    }
}

// The ribbon keeps ownership of the result. The pointer survives further pieces being added,
// because the list holds pointers and not the pieces themselves.
StripPiece* StripRibbon::FindPiece(int32_t column, int32_t row) const
{
    for (const auto& piece : pieces)
    {
        if (piece->column == column && piece->row == row)
        {
            return piece.get();
        }
    }
    return nullptr;
}

// The keys must be sorted by rising position. Before the first key and after the last one the
// colour stays that of the end key.
uint32_t StripColourAt(const StripColourKeys& keys, float t)
{
    if (keys.empty())
    {
        return 0xFFFFFFFF;
    }
    // Written as a negated comparison so that a NaN parameter also ends up with the first colour.
    if (keys.size() == 1 || !(t > keys.front().position))
    {
        return keys.front().colour;
    }
    size_t k = 1;
    // Stops at the first key that is not below t. Two keys at the same position therefore make a
    // hard edge: at that position the earlier one applies, just past it the blend starts from the
    // later one.
    while (k < keys.size() && keys[k].position < t)
    {
        ++k;
    }
    if (k == keys.size())
    {
        return keys.back().colour;
    }
    const StripColourKey& before = keys[k - 1];
    const StripColourKey& after = keys[k];
    const float span = after.position - before.position;
    const float f = span > 0.0f ? Clamp01((t - before.position) / span) : 1.0f;
    uint32_t colour = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const float mixed = (1.0f - f) * static_cast<float>(Channel(before.colour, shift)) +
                            f * static_cast<float>(Channel(after.colour, shift));
        // The fraction is cut off, not rounded: halfway between 10 and 21 gives 15.
        colour |= static_cast<uint32_t>(std::clamp(mixed, 0.0f, 255.0f)) << shift;
    }
    return colour;
}

// Each texture repeat gets its own first and last section, so v can jump at the seam. Length 10 at
// tiling 0.25 has a repeat of 4: sections at 0, 2, 4, then 4, 6, 8, then 8 and 10 for the rest,
// and a closing one at 10, nine in all. Where it returns early the ribbon is left without
// vertices. The pieces are not touched.
void BuildRibbon(const StripCurve& curve, const StripColourKeys& keys,
                 const RibbonSettings& settings, StripRibbon& ribbon)
{
    ribbon.vertices.clear();
    ribbon.firstDirections.clear();
    ribbon.secondDirections.clear();
    ribbon.bounds = StripRibbon::kEmptyBounds;
    const float tiling = settings.tiling;
    const float length = curve.Length();
    // The negated test refuses a NaN tiling as well as zero and negative ones, ahead of the
    // division below.
    if (!(tiling > 0.0f) || !std::isfinite(tiling) || !std::isfinite(length) || length < 0.0f)
    {
        return;
    }
    const float repeat = 1.0f / tiling;  // world length of one texture repeat
    const float fullRepeats = std::trunc(length / repeat);
    const float remainder = length - fullRepeats * repeat;
    // Sections are meant to lie about 2 apart, or one repeat apart when the repeat is shorter. A
    // repeat of 5 holds two whole steps, which the loop below stretches to 2.5 each so that they
    // end exactly on the seam.
    const float step = repeat > 2.0f ? 2.0f : repeat;
    const float stepsPerRepeat = std::trunc(repeat / step);
    const float remainderSteps = std::trunc(remainder / step);
    const float total = fullRepeats * (stepsPerRepeat + 1.0f) + remainderSteps + 2.0f;
    // Checked while still in floating point, because converting a value too large for int32_t is
    // undefined. The negated comparisons also catch NaN.
    if (!(total <= static_cast<float>(StripRibbon::kMaxCrossSections)) || !(remainderSteps >= 0.0f))
    {
        dbTracef(
            "RENDERING -- Strip ribbon of length %f at tiling %f refused: too many "
            "cross-sections",
            static_cast<double>(length), static_cast<double>(tiling));
        return;
    }
    const auto f = static_cast<int32_t>(fullRepeats);
    const auto h = static_cast<int32_t>(stepsPerRepeat);
    const auto l = static_cast<int32_t>(remainderSteps);
    // Bounded by kMaxCrossSections above.
    const size_t sections =
        static_cast<size_t>(f) * static_cast<size_t>(h + 1) + static_cast<size_t>(l);
    // Room for all the vertices: the remainder adds l + 1 sections and the end one more, so there
    // are sections + 2 of them with two vertices each.
    ribbon.vertices.reserve(2 * sections + 4);
    ribbon.firstDirections.reserve(ribbon.vertices.capacity());
    ribbon.secondDirections.reserve(ribbon.vertices.capacity());

    const float hv = settings.insetV;
    const auto along = [&](float local)
    {
        // Rounding can carry the product a little past 1 at the end of a repeat.
        const float v = Clamp01(local * tiling);
        return settings.reverse ? 1.0f - v : v;
    };
    // Squeezes 0..1 into hv..1 - hv: with hv = 0.1, 0 becomes 0.1 and 1 becomes 0.9.
    const auto inset = [hv](float v) { return v * (1.0f - 2.0f * hv) + hv; };
    CrossSectionWriter writer(curve, keys, settings, ribbon);
    for (int32_t k = 0; k < f; ++k)
    {
        // The end is included on purpose: this repeat closes with v = 1 at the very place where
        // the next opens with v = 0. The quad between the two has no area and ClipPiece drops it.
        for (int32_t i = 0; i <= h; ++i)
        {
            const float local = static_cast<float>(i) * (repeat / static_cast<float>(h));
            writer.Add(static_cast<float>(k) * repeat + local, inset(along(local)));
        }
    }
    // Holds v before the inset, since the tail has to be added on that scale.
    float last = 0.0f;
    for (int32_t i = 0; i <= l; ++i)
    {
        const float local = static_cast<float>(i) * step;
        last = along(local);
        writer.Add(fullRepeats * repeat + local, inset(last));
    }
    // The stretch left over after the last whole step. With length 9 and a repeat of 4 the last
    // regular section lies at 8 with v = 0; the tail is 1 * 0.25, so the end gets v = 0.25, or
    // 0.75 when reversed.
    const float tail =
        Clamp01((length - (fullRepeats * repeat + static_cast<float>(l) * step)) * tiling);
    writer.Add(length, inset(settings.reverse ? last - tail : last + tail));
}

// Both ends of the range are included. In a world from 0 to 128 with four columns a chunk is 32
// wide, so a rect from 30 to 70 covers columns 0 to 2. A rect outside the world is held to the
// nearest edge chunk, not rejected.
ChunkRange StripChunkRange(const StripChunkLayout& layout, const WorldRect& rect)
{
    const auto axis = [](float worldMin, float worldMax, uint32_t count, float low, float high,
                         int32_t& first, int32_t& last)
    {
        const float size = (worldMax - worldMin) / static_cast<float>(count);
        if (count == 0 || !(size > 0.0f))
        {
            first = 0;
            // First above last is an empty range, which the loops in MakePieces pass over.
            last = -1;
            return;
        }
        const int32_t top = static_cast<int32_t>(count) - 1;
        first = std::clamp(ExactFloorToInt((low - worldMin) / size), 0, top);
        last = std::clamp(ExactFloorToInt((high - worldMin) / size), 0, top);
    };
    ChunkRange range;
    axis(layout.world.minX, layout.world.maxX, layout.columns, rect.minX, rect.maxX, range.c0,
         range.c1);
    axis(layout.world.minZ, layout.world.maxZ, layout.rows, rect.minZ, rect.maxZ, range.r0,
         range.r1);
    return range;
}

// Pieces the ribbon already has are kept and widened, not rebuilt, and clipping appends to
// whatever they hold.
void MakePieces(StripRibbon& ribbon, const StripChunkLayout& layout, bool drawable,
                const TerrainGrid& grid, const HeightAccessor& heights)
{
    if (!drawable)
    {
        return;
    }
    const auto count = static_cast<uint32_t>(ribbon.vertices.size());
    // One turn per pair of neighbouring sections: 18 vertices are nine sections and eight quads.
    // The count test comes first because fewer than four vertices make no quad.
    for (uint32_t i = 0; count >= 4 && i + 1 < count / 2; ++i)
    {
        WorldRect rect = StripRibbon::kEmptyBounds;
        for (uint32_t corner = 2 * i; corner < 2 * i + 4; ++corner)
        {
            Grow(rect, ribbon.vertices[corner].x, ribbon.vertices[corner].z);
        }
        // Chosen by the quad's bounding box, so a slanted quad can open a piece in a chunk it
        // never enters; that piece then gets no triangles from it.
        const ChunkRange range = StripChunkRange(layout, rect);
        for (int32_t row = range.r0; row <= range.r1; ++row)
        {
            for (int32_t column = range.c0; column <= range.c1; ++column)
            {
                if (StripPiece* piece = ribbon.FindPiece(column, row))
                {
                    // The range has no gaps. If the strip leaves the chunk and comes back, the
                    // quads in between are included too, and ClipPiece discards them by their
                    // cells.
                    piece->firstVertex = std::min(piece->firstVertex, 2 * i);
                    piece->lastVertex = std::max(piece->lastVertex, 2 * i + 3);
                    continue;
                }
                auto piece = std::make_unique<StripPiece>();
                piece->column = column;
                piece->row = row;
                piece->ribbon = &ribbon;
                piece->firstVertex = 2 * i;
                piece->lastVertex = 2 * i + 3;
                ribbon.pieces.push_back(std::move(piece));
            }
        }
    }
    for (const auto& piece : ribbon.pieces)
    {
        // For a chunk the grid does not have, the rect stays empty and the piece ends up without
        // triangles.
        SampleRect cells = SampleRect::Empty();
        if (grid.HasChunk(piece->column, piece->row))
        {
            cells = grid.GetChunkRect(piece->column, piece->row);
            // The rect counts samples, and the last cell starts one sample before the last.
            cells.x1 -= 1;
            cells.z1 -= 1;
        }
        ClipPiece(*piece, grid, cells);
    }
    // Lifting runs over the vertices that clipping has just produced, so it cannot come earlier.
    for (const auto& piece : ribbon.pieces)
    {
        LiftPiece(*piece, grid, heights);
    }
}

// Cuts the piece's quads along the terrain triangles of the given cells and appends the result. It
// can be called again with other cells, but repeating the same cells adds their triangles a second
// time.
void ClipPiece(StripPiece& piece, const TerrainGrid& grid, const SampleRect& cells)
{
    const StripRibbon& ribbon = *piece.ribbon;
    const std::vector<RibbonVertex>& v = ribbon.vertices;
    std::map<PieceVertexKey, uint32_t> known;
    // Vertices from an earlier call are entered first, so that new triangles share them.
    for (uint32_t i = 0; i < piece.vertices.size(); ++i)
    {
        const StripPieceVertex& vertex = piece.vertices[i];
        known.emplace(PieceVertexKey{vertex.x, vertex.z, vertex.u, vertex.v}, i);
    }
    std::vector<ScratchCorner>& corners = ScratchCorners();
    std::vector<uint32_t> triangles;
    ClipPolygon clipped;
    for (uint32_t a = piece.firstVertex; a + 3 <= piece.lastVertex && a + 3 < v.size(); a += 2)
    {
        // Left i, right i, right i + 1, left i + 1.
        const ClipPoint quad[4] = {{v[a].x, v[a].z},
                                   {v[a + 1].x, v[a + 1].z},
                                   {v[a + 3].x, v[a + 3].z},
                                   {v[a + 2].x, v[a + 2].z}};
        // The seams between texture repeats have no area: nothing of them can be seen.
        if (Cross(v[a].x, v[a].z, v[a + 1].x, v[a + 1].z, v[a + 3].x, v[a + 3].z) == 0.0f ||
            Cross(v[a].x, v[a].z, v[a + 3].x, v[a + 3].z, v[a + 2].x, v[a + 2].z) == 0.0f)
        {
            continue;
        }
        const SampleRect quadCells = QuadCells(grid, quad);
        // The cells both under the quad and inside the given rect. This keeps neighbouring chunks
        // from drawing the same part of a quad.
        const SampleRect range{std::max(quadCells.x0, cells.x0), std::min(quadCells.x1, cells.x1),
                               std::max(quadCells.z0, cells.z0), std::min(quadCells.z1, cells.z1)};
        if (range.x0 > range.x1 || range.z0 > range.z1)
        {
            continue;
        }
        // Scratch indices are valid for one quad, so both lists start afresh together.
        corners.clear();
        triangles.clear();
        for (int32_t row = range.z0; row <= range.z1; ++row)
        {
            for (int32_t column = range.x0; column <= range.x1; ++column)
            {
                const GroundPoint origin = SampleToWorld(grid, column, row);
                ClipTriangle cellTriangles[2];
                CellTriangles(column, row, origin.x, origin.z, cellTriangles);
                for (const ClipTriangle& triangle : cellTriangles)
                {
                    ClipToTriangle(quad, triangle, clipped);
                    if (clipped.size() < 3)
                    {
                        continue;
                    }
                    const uint32_t first = ScratchIndex(corners, clipped[0]);
                    // A fan around the first corner: five corners give three triangles. Taking j +
                    // 1 before j reverses the winding of the clipped polygon.
                    for (size_t j = 1; j + 1 < clipped.size(); ++j)
                    {
                        triangles.push_back(first);
                        triangles.push_back(ScratchIndex(corners, clipped[j + 1]));
                        triangles.push_back(ScratchIndex(corners, clipped[j]));
                    }
                }
            }
        }
        // Done once per distinct corner, after cutting, instead of once for each triangle that
        // uses it.
        for (ScratchCorner& corner : corners)
        {
            const Barycentric first = BarycentricOf(v[a], v[a + 1], v[a + 3], corner.x, corner.z);
            if (first.Inside())
            {
                Interpolate(ribbon, a, a + 1, a + 3, first, corner);
            }
            else
            {
                // Taken without a second inside test, so a corner just outside both triangles
                // still gets values, slightly extrapolated from this one.
                Interpolate(ribbon, a, a + 3, a + 2,
                            BarycentricOf(v[a], v[a + 3], v[a + 2], corner.x, corner.z), corner);
            }
        }
        for (const uint32_t index : triangles)
        {
            const ScratchCorner& corner = corners[index];
            // Texture coordinates are part of the key, so quads meeting within a repeat share
            // their vertices, while the two sides of a seam, v = 1 and v = 0 at the same place,
            // stay apart. Where the key matches, the colour and directions of the first vertex
            // stay in use.
            const PieceVertexKey key{corner.x, corner.z, corner.u, corner.v};
            // The offered index is the one the vertex gets if it is new; an existing entry keeps
            // its own. The push below must follow directly for the two to agree.
            const auto [at, added] =
                known.emplace(key, static_cast<uint32_t>(piece.vertices.size()));
            if (added)
            {
                StripPieceVertex vertex;
                vertex.x = corner.x;
                vertex.z = corner.z;
                vertex.u = corner.u;
                vertex.v = corner.v;
                vertex.firstDirection = corner.firstDirection;
                vertex.secondDirection = corner.secondDirection;
                vertex.colour = corner.colour;
                piece.vertices.push_back(vertex);
            }
            piece.indices.push_back(at->second);
        }
    }
}

}  // namespace Dirt
