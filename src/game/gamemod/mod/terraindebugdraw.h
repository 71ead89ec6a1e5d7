#pragma once

// Developer drawing that follows the terrain: lines, circles (terraindebugshapes.h) and pie
// slices sampled on the ground, flat arrows and rotated boxes, through the debug-render
// channels (engine/util/debugrender.h); and the debug overlay, a coarse byte raster over the
// whole map with a palette that a developer view fills block by block and hands to the overlay
// renderer. Presentation
// only: nothing here changes the simulation. Main thread.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math/colour.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/dynamics/terraindebugshapes.h"

namespace TerrainDebugDraw
{
// The debug library's global frame (the flat arrows).
constexpr const char* kGlobalFrame = "Global";
constexpr float kBoxLift = 0.2f;
constexpr uint32_t kPieSteps = 16;

// From b towards a in `count` steps, count - 1 pieces; nothing for a count of 1 or less.
void DrawTerrainLine(const Math::Vector3f& a, const Math::Vector3f& b, Math::Colour colour,
                     int32_t count);
// 15 triangles from the centre to the rim between the two angles (radians, turning from the
// direction); nothing unless endAngle > startAngle.
void DrawTerrainPie(const Math::Vector3f& centre, float endAngle, const Math::Vector3f& direction,
                    float radius, float startAngle, Math::Colour colour);
void DrawFlatArrow(const Math::Vector3f& direction, const Math::Vector3f& position, float length,
                   float heightOffset, Math::Colour colour);
void DrawTerrainBox(const Math::OBB2f& box, Math::Colour colour);

// What the overlay renderer supplies: its cells per world unit on each axis.
class OverlayRenderer
{
public:
    virtual ~OverlayRenderer() = default;
    virtual float GetHorizontalDensity() const { return 1.0f; }
    virtual float GetVerticalDensity() const { return 1.0f; }
    // Draws a painted overlay: width x height palette indices, row-major, and the palette.
    virtual void ShowGrid(const std::vector<uint8_t>& /*cells*/, int32_t /*width*/,
                          int32_t /*height*/, const std::vector<Math::Colour>& /*palette*/) const
    {
    }
};
// The renderer (not owned); null: one cell per world unit.
void SetOverlayRenderer(const OverlayRenderer* renderer);

// The debug overlay
void ResetDebugOverlay();
// The first call makes the 256-entry palette of (1, 1, 1, 0) colours.
void SetDebugOverlayColour(uint32_t index, Math::Colour colour);
void EnsureDebugOverlaySize();
void ClearDebugOverlayRect(float x0, float x1, float z0, float z1);
// Writes the value into the block of (width / columns) x (height / rows) raster cells that
// covers cell (column, row) of a columns x rows source grid. Nothing for a value of 256 or more
// or a cell outside the source grid.
void FillDebugGridCell(uint32_t value, int32_t column, int32_t row, int32_t columns, int32_t rows);
int32_t GetDebugOverlayWidth();
int32_t GetDebugOverlayHeight();
const std::vector<uint8_t>& GetDebugOverlay();
const std::vector<Math::Colour>& GetDebugOverlayPalette();
// Hands the raster and its palette to the renderer; nothing while either is empty.
void ShowDebugOverlay();
}  // namespace TerrainDebugDraw
