/*
 * Puts the vertices of a strip piece on the ground. Each vertex is matched to its grid cell and to
 * one of the cell's two triangles; the plane of that triangle gives the height and the normal. The
 * choice of triangle must follow the same diagonals that ClipPiece cuts along, or a flat strip
 * triangle would bend across a terrain edge. The vertices' x and z have to be final before
 * lifting, since everything else is derived from them.
 */
#include "game/dirt/strippiece.h"

#include <algorithm>
#include <cmath>

#include "engine/util/debugrender.h"
#include "game/dirt/heightaccessor.h"
#include "game/dirt/heightcollision.h"
#include "game/dirt/terraindebug.h"
#include "game/dirt/terraingrid.h"

namespace Dirt
{
namespace
{
constexpr const char* kShowNormalsState = "shownormals";
constexpr uint32_t kNormalColour = 0xff0000ff;
constexpr float kNormalLength = 0.5f;

// A sample height with the indices held inside the grid and the source; 0 from an empty
// source.
float SampleHeight(const TerrainGrid& grid, const HeightAccessor& heights, int32_t column,
                   int32_t row)
{
    const int32_t lastColumn = static_cast<int32_t>(std::min(grid.width, heights.GetWidth())) - 1;
    const int32_t lastRow = static_cast<int32_t>(std::min(grid.height, heights.GetHeight())) - 1;
    // Has to come before the clamp below, which needs its lower bound not to exceed its upper one.
    if (lastColumn < 0 || lastRow < 0)
    {
        return 0.0f;
    }
    // A cell past the last sample reads the edge sample twice, so the ground continues level
    // there.
    return heights.GetHeightAt(std::clamp(column, 0, lastColumn), std::clamp(row, 0, lastRow));
}

struct Corner
{
    float x;
    float y;
    float z;
};

// The plane through three corners (cell-local x, z): the height at (fx, fz) and the unit
// normal facing up; height 0 and straight up for a vertical plane.
float PlaneHeight(const Corner& a, const Corner& b, const Corner& c, float fx, float fz,
                  Math::Vector3f& normal)
{
    const float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
    float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                  e1[0] * e2[1] - e1[1] * e2[0]};
    // Of the four corner orders LiftPiece passes, just (h00, h01, h11) gives a positive y; the
    // others arrive here pointing down.
    if (n[1] < 0.0f)
    {
        n[0] = -n[0];
        n[1] = -n[1];
        n[2] = -n[2];
    }
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (n[1] == 0.0f || length == 0.0f)
    {
        normal = {0.0f, 1.0f, 0.0f};
        return 0.0f;
    }
    normal = {n[0] / length, n[1] / length, n[2] / length};
    // Solves the plane equation for y. With corners (0, 0, 0), (0, 0, 1) and (1, 2, 1), n is (-2,
    // 1, 0), so at fx = 0.25 the height is 0 + 2 * 0.25 = 0.5.
    return a.y - (n[0] * (fx - a.x) + n[2] * (fz - a.z)) / n[1];
}
}  // namespace

void LiftPiece(StripPiece& piece, const TerrainGrid& grid, const HeightCollisionInterface& heights)
{
    const HeightAccessor_HCI accessor(&heights, grid.spacing);
    LiftPiece(piece, grid, accessor);
}

void LiftPiece(StripPiece& piece, const TerrainGrid& grid, const HeightAccessor& heights)
{
    // Fewer than two samples on an axis make no cell; the vertices keep the position and normal
    // they had.
    if (grid.width < 2 || grid.height < 2)
    {
        return;
    }
    // The debug view of the normals: the piece's own lines, drawn until the next piece is lifted.
    const bool showNormals = GetDebugState(kShowNormalsState);
    if (showNormals)
    {
        DebugRender::SetAutoClear(kStripGeometryFrame, false);
        DebugRender::Clear(kStripGeometryFrame);
    }
    for (StripPieceVertex& vertex : piece.vertices)
    {
        const SampleCoord cell = WorldToSample(grid, vertex.x, vertex.z);
        const GroundPoint corner = SampleToWorld(grid, cell.column, cell.row);
        const float fx = (vertex.x - corner.x) / grid.spacing;
        const float fz = (vertex.z - corner.z) / grid.spacing;
        const int32_t c = cell.column;
        const int32_t r = cell.row;
        const Corner h00{0, SampleHeight(grid, heights, c, r), 0};
        const Corner h10{1, SampleHeight(grid, heights, c + 1, r), 0};
        const Corner h01{0, SampleHeight(grid, heights, c, r + 1), 1};
        const Corner h11{1, SampleHeight(grid, heights, c + 1, r + 1), 1};
        // Neighbouring cells split along opposite diagonals. Cell (2, 2) is cut from h00 to h11,
        // cell (2, 3) from h10 to h01. CellTriangles makes the same choice.
        const bool sameParity = ((c ^ r) & 1) == 0;
        float height = 0.0f;
        Math::Vector3f normal;
        if (sameParity)
        {
            // On the diagonal both planes give the same height but may differ in normal; the tie
            // goes to the first triangle.
            height = fz >= fx ? PlaneHeight(h00, h01, h11, fx, fz, normal)
                              : PlaneHeight(h10, h11, h00, fx, fz, normal);
        }
        else
        {
            height = fx + fz <= 1.0f ? PlaneHeight(h00, h10, h01, fx, fz, normal)
                                     : PlaneHeight(h10, h11, h01, fx, fz, normal);
        }
        // Built from x and z, not from the old position, so lifting a piece again does not add the
        // lift twice.
        vertex.position = {vertex.x, height + kStripLift, vertex.z};
        vertex.normal = normal;
        if (showNormals)
        {
            const Math::Vector3f& p = vertex.position;
            DebugRender::Draw(
                DebugRender::Line{p,
                                  {p.x + kNormalLength * normal.x, p.y + kNormalLength * normal.y,
                                   p.z + kNormalLength * normal.z},
                                  kNormalColour},
                kStripGeometryFrame);
        }
    }
}
}  // namespace Dirt
