/*
 * Checks the two ways of filling a BuilderMesh: BuildGrid, which samples a rectangle of a height
 * field at given steps, and AddTriangle, which merges vertices that share a sample and asks an
 * optional filter first. Small fields with a constant slope make the expected counts, indices and
 * normals easy to work out by hand.
 */
#include "game/dirt/gridmesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/dirt/heightfield.h"
#include "game/dirt/heightfielddata.h"
#include "game/dirt/terraingrid.h"

namespace
{
using Dirt::BuilderMesh;

// A field of the given size whose heights are slope x column (flat for 0).
struct SlopedField
{
    SlopedField(uint32_t width, uint32_t height, float slope)
        : data(Dirt::HeightFieldData::Flat(width, height, 1.0f)), field(&data)
    {
        for (uint32_t r = 0; r < height; ++r)
        {
            for (uint32_t c = 0; c < width; ++c)
            {
                // The field was given a pointer to this data before the loop, so it has to read
                // the heights live for the slope to reach the mesh.
                data.heights[c + r * width] = slope * static_cast<float>(c);
            }
        }
    }
    // Declared before the field because members are built in this order and the field takes its
    // address. A copy of the struct would have a field that still points at the source's data.
    Dirt::HeightFieldData data;
    Dirt::HeightFieldFlatImp field;
};

BuilderMesh::Vertex At(int16_t column, int16_t row, float height = 1.0f)
{
    BuilderMesh::Vertex v;
    v.column = column;
    v.row = row;
    v.height = height;
    return v;
}

TEST(BuilderMeshGrid, ThreeByThreeHasNineVerticesAndCheckerboardDiagonals)
{
    SlopedField flat(3, 3, 0.0f);
    BuilderMesh mesh;
    // The rectangle includes both ends, so 0 to 2 at step 1 gives three columns and three rows.
    mesh.BuildGrid(flat.field, {0, 2, 0, 2}, 1, 1);
    ASSERT_EQ(mesh.GetVertices().size(), 9u);
    ASSERT_EQ(mesh.GetIndices().size(), 8u * 3u);
    // Cell (0, 0): diagonal TL-BR; cell (0, 1): diagonal TR-BL; cell (1, 0) TR-BL again.
    const std::vector<uint32_t> firstCells = {0, 3, 4, 0, 4, 1, 1, 4, 2, 2, 4, 5, 3, 6, 4, 4, 6, 7};
    // Vertex indices are column + row * 3. The first cell's triangles share edge 0-4, the next
    // cell's share 2-4 and the third's 4-6, and all six wind the same way. These 18 indices cover
    // three cells; the fourth is checked by count alone.
    EXPECT_EQ(std::vector<uint32_t>(mesh.GetIndices().begin(), mesh.GetIndices().begin() + 18),
              firstCells);
    // Vertices run row by row with their sample coordinates.
    EXPECT_EQ(mesh.GetVertices()[5].column, 2);
    EXPECT_EQ(mesh.GetVertices()[5].row, 1);
}

TEST(BuilderMeshGrid, StepsGiveTheVertexCountsOfTheRectangle)
{
    struct Case
    {
        Dirt::SampleRect rect;
        int32_t columnStep;
        int32_t rowStep;
        size_t vertices;
        size_t triangles;
    };
    // A side has (end - start) / step + 1 vertices, and every cell gives two triangles. For 0 to 8
    // at step 4 that is 3 x 3 = 9 vertices and 2 x 2 x 2 = 8 triangles.
    const Case cases[] = {
        {{0, 4, 0, 4}, 2, 2, 9, 8},  // 3 columns of vertices
        {{0, 4, 0, 2}, 2, 1, 9, 8},  // 3 x 3
        {{2, 6, 1, 1}, 1, 1, 5, 0},  // one row: no cells
        {{0, 8, 0, 8}, 4, 4, 9, 8},  // a coarse node grid
        {{0, 4, 0, 4}, 0, 1, 0, 0},  // a step below 1 builds nothing
    };
    SlopedField flat(9, 9, 0.0f);
    // One mesh serves all cases, so BuildGrid has to drop the earlier content; the last case must
    // even empty it.
    BuilderMesh mesh;
    for (const Case& c : cases)
    {
        mesh.BuildGrid(flat.field, c.rect, c.columnStep, c.rowStep);
        EXPECT_EQ(mesh.GetVertices().size(), c.vertices) << c.rect.x1 << " step " << c.columnStep;
        EXPECT_EQ(mesh.GetIndices().size(), c.triangles * 3) << c.rect.x1;
    }
}

TEST(BuilderMeshGrid, NormalsFollowTheSlopeInsideAndPointUpOnTheBorder)
{
    SlopedField sloped(5, 5, 0.5f);
    BuilderMesh mesh;
    mesh.BuildGrid(sloped.field, {0, 4, 0, 4}, 1, 1);
    // A rise of 0.5 per column gives the normal (-0.5, 1, 0) divided by its length, sqrt(1.25), or
    // about (-0.447, 0.894, 0).
    const float nx = -0.5f / std::sqrt(1.25f);
    const float ny = 1.0f / std::sqrt(1.25f);
    for (const BuilderMesh::Vertex& v : mesh.GetVertices())
    {
        const bool border = v.column == 0 || v.row == 0 || v.column == 4 || v.row == 4;
        // Both neighbour rules (even and odd c + r) give the plane's normal.
        EXPECT_NEAR(v.normalX, border ? 0.0f : nx, 1e-5f) << v.column << "," << v.row;
        EXPECT_NEAR(v.normalY, border ? 1.0f : ny, 1e-5f) << v.column << "," << v.row;
        EXPECT_NEAR(v.normalZ, 0.0f, 1e-5f);
        EXPECT_FLOAT_EQ(v.height, 0.5f * v.column);
    }
}

TEST(BuilderMeshTriangles, SharedSamplesAreStoredOnceAndFiltersRejectTriangles)
{
    BuilderMesh mesh;
    mesh.AddTriangle(At(0, 0), At(1, 0), At(0, 1));
    // The repeated triangle adds three indices but no vertices: samples are merged, triangles are
    // not.
    mesh.AddTriangle(At(0, 0), At(1, 0), At(0, 1));
    EXPECT_EQ(mesh.GetVertices().size(), 3u);
    EXPECT_EQ(mesh.GetIndices(), (std::vector<uint32_t>{0, 1, 2, 0, 1, 2}));
    // Two corners are already stored, so only (1, 1) is new and takes index 3.
    mesh.AddTriangle(At(1, 0), At(1, 1), At(0, 1));
    EXPECT_EQ(mesh.GetVertices().size(), 4u);
    EXPECT_EQ(mesh.FindVertex(1, 1), 3);
    EXPECT_EQ(mesh.FindVertex(2, 2), -1);

    struct RejectAll : BuilderMesh::TriangleFilter
    {
        bool Accept(const BuilderMesh::Vertex&, const BuilderMesh::Vertex&,
                    const BuilderMesh::Vertex&) const override
        {
            return false;
        }
    } reject;
    // Clearing first means that anything found below must have come from the rejected triangle.
    mesh.Clear();
    mesh.SetFilter(&reject);
    mesh.AddTriangle(At(0, 0), At(1, 0), At(0, 1));
    EXPECT_TRUE(mesh.GetVertices().empty());
    EXPECT_TRUE(mesh.GetIndices().empty());
    // Sample (0, 0) was stored before the clear, so this also shows that the lookup was emptied
    // along with the lists.
    EXPECT_EQ(mesh.FindVertex(0, 0), -1);
}
}  // namespace
