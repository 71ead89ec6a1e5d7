/*
 * Draws developer shapes on the ground and keeps one process-wide byte raster over the terrain.
 * The shape functions take ground points from TerrainPoint and send lines and triangles straight
 * to DebugRender, keeping nothing. The raster functions share one Overlay: EnsureDebugOverlaySize
 * fits it to the terrain and the renderer's densities, clearing and filling run that first and
 * then write palette indices, and ShowDebugOverlay hands the result over. Nothing is shown until
 * SetDebugOverlayColour has made the palette.
 */
#include "game/gamemod/mod/terraindebugdraw.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/collision/simterrain.h"
#include "engine/math/boxes.h"
#include "engine/math/scalar.h"
#include "engine/util/debugrender.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modworld.h"

namespace TerrainDebugDraw
{
namespace
{
// The overlay (one per process, main thread)
struct Overlay
{
    // Row-major palette indices; the size equals width * height, which the writers rely on when
    // they index.
    std::vector<uint8_t> cells;
    std::vector<Math::Colour> palette;
    int32_t width = 0;
    int32_t height = 0;
    const OverlayRenderer* renderer = nullptr;
};

Overlay& TheOverlay()
{
    static Overlay overlay;
    return overlay;
}

// The fallback has a density of 1 on both axes and a ShowGrid that draws nothing, so callers need
// no null check.
const OverlayRenderer& Renderer()
{
    static const OverlayRenderer standard;
    const OverlayRenderer* renderer = TheOverlay().renderer;
    return renderer != nullptr ? *renderer : standard;
}

void Line(std::string_view category, const Math::Vector3f& from, const Math::Vector3f& to,
          Math::Colour colour)
{
    DebugRender::Draw(DebugRender::Line{from, to, colour.Packed()}, category);
}

// The terrain's size; 0 without one.
void TerrainSize(float& width, float& length)
{
    const ModGameInterface* game = ModGameInterface::Instance();
    const SimTerrain* terrain = game != nullptr ? game->GetTerrain() : nullptr;
    width = terrain != nullptr ? terrain->GetWorldWidth() : 0.0f;
    length = terrain != nullptr ? terrain->GetWorldLength() : 0.0f;
}

// A world coordinate as a cell index of the axis, clamped into [0, cells].
int32_t ToCell(float value, float halfSize, float density, int32_t cells)
{
    // The world origin lies at the middle of the axis: with a half size of 50 and a density of 2,
    // a value of -10 becomes (-10 + 50) * 2 = cell 80.
    const float cell = (value + halfSize) * density;
    // NaN fails the comparison as well and gives cell 0 instead of reaching the cast.
    if (!(cell > 0.0f))
    {
        return 0;
    }
    // The upper clamp gives one past the last index, which suits the exclusive ends in
    // ClearDebugOverlayRect.
    return cell >= static_cast<float>(cells) ? cells : static_cast<int32_t>(cell);
}
}  // namespace

void DrawTerrainLine(const Math::Vector3f& a, const Math::Vector3f& b, Math::Colour colour,
                     int32_t count)
{
    if (count <= 1)
    {
        return;
    }
    // The walk starts at b and ends one step short of a: from x = 0 to x = 8 with a count of 4,
    // the points are 0, 2, 4 and 6. Each is put on the ground by itself, so the line follows the
    // slopes.
    const Math::Vector3f step = (a - b) * (1.0f / static_cast<float>(count));
    Math::Vector3f previous = TerrainPoint(b.x, b.z, kLineLift);
    for (int32_t i = 1; i < count; ++i)
    {
        const Math::Vector3f at = b + step * static_cast<float>(i);
        const Math::Vector3f next = TerrainPoint(at.x, at.z, kLineLift);
        Line(kTerrainLine, previous, next, colour);
        previous = next;
    }
}

void DrawTerrainPie(const Math::Vector3f& centre, float endAngle, const Math::Vector3f& direction,
                    float radius, float startAngle, Math::Colour colour)
{
    if (!(endAngle > startAngle))
    {
        return;
    }
    const float length = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    // A vertical or zero direction has no heading on the ground; +x stands in and the division by
    // 0 is avoided.
    const float dx = length > 0.0f ? direction.x / length : 1.0f;
    const float dz = length > 0.0f ? direction.z / length : 0.0f;
    const Math::Vector3f hub = TerrainPoint(centre.x, centre.z, kLineLift);
    std::vector<Math::Vector3f> rim;
    for (uint32_t i = 0; i < kPieSteps; ++i)
    {
        // The negation makes growing angles turn from +x towards -z. The last sample, i = 15, lies
        // a sixteenth of the range before endAngle: from 0 to 1.6 the rim runs from 0 to 1.5.
        const float angle = -(startAngle + static_cast<float>(i) * (endAngle - startAngle) /
                                               static_cast<float>(kPieSteps));
        const float c = Math::CosF(angle);
        const float s = Math::SinF(angle);
        rim.push_back(TerrainPoint(centre.x + radius * (dx * c - dz * s),
                                   centre.z + radius * (dx * s + dz * c), kLineLift));
    }
    for (size_t i = 0; i + 1 < rim.size(); ++i)
    {
        DebugRender::Draw(DebugRender::Tri{{hub, rim[i], rim[i + 1]}, colour.Packed()},
                          kTerrainLine);
    }
}

void DrawFlatArrow(const Math::Vector3f& direction, const Math::Vector3f& position, float length,
                   float heightOffset, Math::Colour colour)
{
    // The ground height under the tail serves the whole arrow, so it stays level over slopes.
    const float y = TerrainPoint(position.x, position.z, 0.0f).y + heightOffset + kBoxLift;
    const Math::Vector3f base{position.x, y, position.z};
    const Math::Vector3f shaft{direction.x * length, 0.0f, direction.z * length};
    const Math::Vector3f tip = base + shaft;
    // The head strokes go back by half the direction, turned a quarter each way.
    const Math::Vector3f back = shaft * -0.5f;
    // With direction (1, 0, 0) and length 4, back is (-2, 0, 0) and side is one unit along z, so
    // the head strokes end 2 behind the tip and 1 to either side. The direction is not normalised,
    // so its magnitude scales all of this.
    const Math::Vector3f side{-back.z * 0.5f, 0.0f, back.x * 0.5f};
    Line(kGlobalFrame, base, tip, colour);
    Line(kGlobalFrame, tip, tip + back + side, colour);
    Line(kGlobalFrame, tip, tip + back - side, colour);
    Line(kGlobalFrame, base + side, base - side, colour);
}

void DrawTerrainBox(const Math::OBB2f& box, Math::Colour colour)
{
    Math::Vector2f corners[4];
    Math::OBB2fCorners(box, corners);
    for (int i = 0; i < 4; ++i)
    {
        const Math::Vector2f& a = corners[i];
        const Math::Vector2f& b = corners[(i + 1) % 4];
        // Only the corners are put on the ground; each edge runs straight between two of them, and
        // the modulo joins the last to the first.
        Line(kTerrainLine, TerrainPoint(a.x, a.y, kBoxLift), TerrainPoint(b.x, b.y, kBoxLift),
             colour);
    }
}

void SetOverlayRenderer(const OverlayRenderer* renderer)
{
    TheOverlay().renderer = renderer;
}

void EnsureDebugOverlaySize()
{
    float width = 0.0f;
    float length = 0.0f;
    TerrainSize(width, length);
    const auto w = static_cast<int32_t>(width * Renderer().GetHorizontalDensity());
    const auto h = static_cast<int32_t>(length * Renderer().GetVerticalDensity());
    Overlay& overlay = TheOverlay();
    const int64_t cells = static_cast<int64_t>(std::max(w, 0)) * std::max(h, 0);
    // A changed cell count wipes the raster, otherwise painted cells survive the call. Without a
    // terrain both sizes are 0 and the raster becomes empty.
    if (cells != static_cast<int64_t>(overlay.cells.size()))
    {
        overlay.width = std::max(w, 0);
        overlay.height = std::max(h, 0);
        overlay.cells.assign(static_cast<size_t>(cells), 0);
    }
}

void ClearDebugOverlayRect(float x0, float x1, float z0, float z1)
{
    EnsureDebugOverlaySize();
    Overlay& overlay = TheOverlay();
    float width = 0.0f;
    float length = 0.0f;
    TerrainSize(width, length);
    const float hx = Renderer().GetHorizontalDensity();
    const float hz = Renderer().GetVerticalDensity();
    const int32_t c0 = ToCell(std::min(x0, x1), width * 0.5f, hx, overlay.width);
    const int32_t c1 = ToCell(std::max(x0, x1), width * 0.5f, hx, overlay.width);
    const int32_t r0 = ToCell(std::min(z0, z1), length * 0.5f, hz, overlay.height);
    const int32_t r1 = ToCell(std::max(z0, z1), length * 0.5f, hz, overlay.height);
    // Ends are exclusive: x from -10 to 10 on a terrain 100 wide at density 1 clears columns 40 to
    // 59.
    for (int32_t row = r0; row < r1; ++row)
    {
        std::fill_n(overlay.cells.begin() + static_cast<std::ptrdiff_t>(row) * overlay.width + c0,
                    c1 - c0, 0);
    }
}

void ResetDebugOverlay()
{
    EnsureDebugOverlaySize();
    const ModWorld* world = ModWorld::Instance();
    // Painted cells outside the playable area stay. Without a world the rectangle has no extent
    // and nothing is cleared.
    const float w = world != nullptr ? world->GetPlayableWidth() * 0.5f : 0.0f;
    const float l = world != nullptr ? world->GetPlayableLength() * 0.5f : 0.0f;
    ClearDebugOverlayRect(-w, w, -l, l);
}

void SetDebugOverlayColour(uint32_t index, Math::Colour colour)
{
    std::vector<Math::Colour>& palette = TheOverlay().palette;
    if (palette.empty())
    {
        palette.assign(256, Math::Colour{255, 255, 255, 0});
    }
    if (index < palette.size())
    {
        palette[index] = colour;
    }
}

void FillDebugGridCell(uint32_t value, int32_t column, int32_t row, int32_t columns, int32_t rows)
{
    EnsureDebugOverlaySize();
    Overlay& overlay = TheOverlay();
    // Past this test columns and rows are at least 1, so the divisions below cannot be by 0, and
    // the value fits a byte.
    if (value >= 256 || column < 0 || row < 0 || column >= columns || row >= rows)
    {
        return;
    }
    // Whole raster cells per source cell: a raster 512 wide over 128 columns gives 4, so column 3
    // fills 12 to 15. With more columns than raster cells the block is 0 wide and nothing is
    // written.
    const int32_t blockWidth = overlay.width / columns;
    const int32_t blockHeight = overlay.height / rows;
    const int64_t left = static_cast<int64_t>(column) * blockWidth;
    const int64_t top = static_cast<int64_t>(row) * blockHeight;
    for (int64_t z = top; z < std::min<int64_t>(top + blockHeight, overlay.height); ++z)
    {
        for (int64_t x = left; x < std::min<int64_t>(left + blockWidth, overlay.width); ++x)
        {
            overlay.cells[static_cast<size_t>(z * overlay.width + x)] = static_cast<uint8_t>(value);
        }
    }
}

int32_t GetDebugOverlayWidth()
{
    return TheOverlay().width;
}

int32_t GetDebugOverlayHeight()
{
    return TheOverlay().height;
}

const std::vector<uint8_t>& GetDebugOverlay()
{
    // This refers to the live raster, so later fills, clears and resizes show through it.
    return TheOverlay().cells;
}

const std::vector<Math::Colour>& GetDebugOverlayPalette()
{
    return TheOverlay().palette;
}

void ShowDebugOverlay()
{
    const Overlay& overlay = TheOverlay();
    if (!overlay.cells.empty() && !overlay.palette.empty())
    {
        Renderer().ShowGrid(overlay.cells, overlay.width, overlay.height, overlay.palette);
    }
}
}  // namespace TerrainDebugDraw
