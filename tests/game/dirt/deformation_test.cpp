// The terrain's deformation: the offset limit, the clipped edge, the observers, the mask, the
// undo, the deform types, the chunk height bounds and the refused inputs.
#include "game/dirt/deformation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/collision/terraindeformmanager.h"
#include "game/dirt/heightfield.h"
#include "game/dirt/heightmanager.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terraindata.h"

namespace
{
// Inputs that slip through plain range checks: a comparison with NaN is false whichever way it is
// written.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Builds a kind from a map of width x height cells, one inner list per layer. The cover radius is
// set to 3 in every case, but matters only to a kind that names a cover; the cover test expects
// that number.
TerrainDeformKind MakeKind(int32_t width, int32_t height, std::vector<std::vector<float>> layers,
                           int32_t type = TerrainDeformDesc::DT_Additive, bool limited = false,
                           int32_t cover = TerrainDeformKind::kNoCover)
{
    TerrainDeformKind::Definition definition;
    definition.mapWidth = width;
    definition.mapHeight = height;
    definition.layers = std::move(layers);
    definition.deformType = type;
    definition.limited = limited;
    definition.coverKind = cover;
    definition.coverRadius = 3.0f;
    TerrainDeformKind kind;
    std::string error;
    // This is EXPECT and not ASSERT because a fatal check returns without a value, which a
    // function with a result cannot do.
    EXPECT_TRUE(TerrainDeformKind::Make(std::move(definition), kind, error)) << error;
    return kind;
}

// One map cell adding `value` wherever the shape reaches.
TerrainDeformKind Raise(float value, bool limited = false)
{
    return MakeKind(1, 1, {{value}}, TerrainDeformDesc::DT_Additive, limited);
}

// Keeps what it is told in call order, so a test can check both how often it was notified and with
// which values.
class RecordingObserver : public SimTerrainDeformationInterface::DeformationObserver
{
public:
    void OnDeform(const Math::Vector2f& position, const Math::Vector2f&, float,
                  const Math::Rect2f& box) override
    {
        deformed.push_back(position);
        boxes.push_back(box);
    }
    void OnUndo(const Math::Rect2f& rectangle) override { undone.push_back(rectangle); }

    std::vector<Math::Vector2f> deformed;
    std::vector<Math::Rect2f> boxes;
    std::vector<Math::Rect2f> undone;
};

// 65 x 65 samples in 2 x 2 chunks (sample column c at x = c - 32), the ground rising 0.25 per
// column.
struct Slope
{
    Slope()
    {
        // The slope is written into the data before the terrain is built from it, so that whatever
        // is derived in the build, such as the chunk height bounds, already knows the slope.
        std::unique_ptr<Dirt::TerrainData> data = Dirt::TerrainData::MakeFlat(65, 65, 60.0f, 60.0f);
        for (uint32_t row = 0; row < 65; ++row)
        {
            for (uint32_t column = 0; column < 65; ++column)
            {
                // Multiples of 0.25 are exact in a float, which lets the tests compare many
                // heights with plain equality.
                data->base.heights[row * 65 + column] = 0.25f * static_cast<float>(column);
            }
        }
        terrain = Dirt::BuildTerrain(*data);
        // This pointer does not own anything; the terrain does. The cast gives null if the terrain
        // holds another implementation.
        deformation = dynamic_cast<Dirt::DeformationImp*>(terrain->GetDeformation());
    }
    float At(int32_t column, int32_t row) const { return deformation->GetHeight(column, row); }
    // Heights as bit patterns, row by row, so that the sample at column c, row r is entry r x 65 +
    // c. Comparing bits finds even a change that float equality would hide, such as 0 against -0.
    std::vector<uint32_t> Bits() const
    {
        std::vector<uint32_t> bits;
        for (int32_t row = 0; row < 65; ++row)
        {
            for (int32_t column = 0; column < 65; ++column)
            {
                bits.push_back(std::bit_cast<uint32_t>(At(column, row)));
            }
        }
        return bits;
    }

    std::unique_ptr<Dirt::Terrain> terrain;
    Dirt::DeformationImp* deformation = nullptr;
};

// Inheriting the slope gives each test a fresh terrain. It is a struct of its own so that a test
// can also make a second, untouched one.
class DeformationTest : public ::testing::Test, public Slope
{
};

TEST_F(DeformationTest, LimitedDeformationStopsAtTheOffsetLimit)
{
    ASSERT_NE(deformation, nullptr);
    const float before = At(32, 32);
    // Position 0, 0 is column 32, row 32. The default limit is 1, so a raise of 3 is cut to 1, and
    // the stored offset is a whole number of steps with 127 standing for the full limit.
    deformation->Deform(0.0f, 0.0f, 2.0f, 2.0f, 0.0f, Raise(3.0f, true), false);
    EXPECT_EQ(At(32, 32), before + 1.0f);
    EXPECT_EQ(deformation->GetOffsets().Get(32, 32), 127);
    EXPECT_TRUE(deformation->WasLastDeformCapped());
    // A second raise finds the offset already at 127 and adds nothing, so repeated hits do not
    // pile up.
    deformation->Deform(0.0f, 0.0f, 2.0f, 2.0f, 0.0f, Raise(3.0f, true), false);
    EXPECT_EQ(At(32, 32), before + 1.0f);
    EXPECT_EQ(deformation->GetOffsets().Get(32, 32), 127);
    // Lowering is bounded by the same limit, counted from the sample's own offset.
    deformation->Deform(0.0f, 0.0f, 2.0f, 2.0f, 0.0f, Raise(-5.0f, true), false);
    EXPECT_EQ(At(32, 32), before - 1.0f);
    EXPECT_EQ(deformation->GetOffsets().Get(32, 32), -127);
    // An unlimited kind passes it and is not capped.
    deformation->Deform(0.0f, 0.0f, 2.0f, 2.0f, 0.0f, Raise(-5.0f), false);
    // The sample stood at -1 from the limited lowering, and the full -5 is added to that.
    EXPECT_EQ(At(32, 32), before - 6.0f);
    EXPECT_FALSE(deformation->WasLastDeformCapped());
}

TEST_F(DeformationTest, RectangleAtTheEdgeIsClippedAndItsLastColumnNeverVisited)
{
    const std::vector<uint32_t> before = Bits();
    // The box reaches past the far x edge (x = 32) and the near z edge.
    deformation->Deform(31.0f, -31.0f, 6.0f, 6.0f, 0.0f, Raise(1.0f), false);
    // The patch is cut to the grid: its columns end at 64, the last one, and its rows start at 0.
    // Column 64 belongs to the patch, yet its heights stay as they were, while column 63 is
    // raised.
    const Dirt::TerrainHeightPatch& patch = deformation->GetLastPatch();
    EXPECT_EQ(patch.x0 + static_cast<int32_t>(patch.width), 65);
    EXPECT_EQ(patch.z0, 0);
    for (int32_t row = 0; row < 65; ++row)
    {
        EXPECT_EQ(std::bit_cast<uint32_t>(At(64, row)), before[static_cast<size_t>(row) * 65 + 64])
            << "row " << row;
    }
    EXPECT_EQ(At(63, 0), 0.25f * 63.0f + 1.0f);
    EXPECT_EQ(At(63, 1), 0.25f * 63.0f + 1.0f);
}

// Removal fills the gap with the last observer instead of moving the rest up, so a, b, c without a
// becomes c, b. The order of notification is therefore not the order of adding.
TEST_F(DeformationTest, RemovingTheFirstObserverMovesTheLastIntoItsPlace)
{
    RecordingObserver a;
    RecordingObserver b;
    RecordingObserver c;
    deformation->AddObserver(&a);
    deformation->AddObserver(&b);
    deformation->AddObserver(&c);
    deformation->RemoveObserver(&a);
    ASSERT_EQ(deformation->GetObserverCount(), 2u);
    EXPECT_EQ(deformation->GetObserver(0), &c);
    EXPECT_EQ(deformation->GetObserver(1), &b);

    deformation->Deform(1.0f, 2.0f, 4.0f, 4.0f, 0.0f, Raise(1.0f), false);
    EXPECT_TRUE(a.deformed.empty());
    ASSERT_EQ(c.deformed.size(), 1u);
    EXPECT_EQ(c.deformed[0].x, 1.0f);
    // The box is the centre plus and minus half the size, written x from, x to, z from, z to: 1 -
    // 2 = -1 to 3, and 2 - 2 = 0 to 4.
    EXPECT_EQ(c.boxes[0], (Math::Rect2f{-1.0f, 3.0f, 0.0f, 4.0f}));
    // The observers are locals and the deformation outlives them, so they must be taken out before
    // the test returns.
    deformation->RemoveObserver(&b);
    deformation->RemoveObserver(&c);
}

TEST_F(DeformationTest, MaskedSamplesKeepTheirHeight)
{
    Dirt::DeformationMask& mask = *terrain->GetCore().deformationMask;
    Dirt::SetSampleMasked(mask, 32, 32, true);
    Dirt::SetSampleMasked(mask, 33, 31, true);
    const float kept = At(32, 32);
    const float keptToo = At(33, 31);
    // An unlimited, a limited and a reference-based kind are used in turn, so that the mask is
    // shown to hold for each of these ways of working out a height.
    for (const TerrainDeformKind& kind :
         {Raise(2.0f), Raise(-2.0f, true),
          MakeKind(1, 1, {{0.5f}}, TerrainDeformDesc::DT_AdditiveFromMin)})
    {
        deformation->Deform(0.0f, 0.0f, 8.0f, 8.0f, 0.7f, kind, false);
    }
    EXPECT_EQ(At(32, 32), kept);
    EXPECT_EQ(At(33, 31), keptToo);
    // An unmasked neighbour must have moved, or the test would pass with a deformation that did
    // nothing.
    EXPECT_NE(At(31, 32), 0.25f * 31.0f);
    // Sample 33, 31 is masked and 31, 33 is not, which would show a mix-up of column and row.
    // Samples outside the grid count as unmasked.
    EXPECT_TRUE(Dirt::IsSampleMasked(mask, 33, 31));
    EXPECT_FALSE(Dirt::IsSampleMasked(mask, 31, 33));
    EXPECT_FALSE(Dirt::IsSampleMasked(mask, -1, 0));
    EXPECT_FALSE(Dirt::IsSampleMasked(mask, 65, 0));
}

TEST_F(DeformationTest, UndoRestoresEverySavedHeightIncludingTheLastColumn)
{
    const std::vector<uint32_t> before = Bits();
    std::unique_ptr<TerrainDeformUndo> undo =
        deformation->Deform(0.0f, 0.0f, 4.0f, 4.0f, 0.3f, Raise(-1.5f, true), true);
    ASSERT_NE(undo, nullptr);
    // A copy, because the next deformation replaces the last patch.
    const Dirt::TerrainHeightPatch first = deformation->GetLastPatch();
    // The first deformation saves this column though it does not change it. Only when something
    // else changes it, as the second one does, can the test show that undo writes it back.
    const int32_t lastColumn = first.x0 + static_cast<int32_t>(first.width) - 1;
    // A second deformation, one column further, changes the first one's unvisited column.
    deformation->Deform(1.0f, 0.0f, 4.0f, 4.0f, 0.3f, Raise(0.75f, true), false);
    ASSERT_NE(std::bit_cast<uint32_t>(At(lastColumn, 32)), before[32 * 65 + lastColumn]);

    // Added only after both deformations, so it hears of nothing but the undo.
    RecordingObserver observer;
    deformation->AddObserver(&observer);
    ASSERT_TRUE(deformation->Undo(undo.get()));
    deformation->RemoveObserver(&observer);
    for (uint32_t j = 0; j < first.height; ++j)
    {
        for (uint32_t i = 0; i < first.width; ++i)
        {
            const int32_t column = first.x0 + static_cast<int32_t>(i);
            const int32_t row = first.z0 + static_cast<int32_t>(j);
            EXPECT_EQ(std::bit_cast<uint32_t>(At(column, row)),
                      before[static_cast<size_t>(row) * 65 + static_cast<size_t>(column)])
                << column << ", " << row;
        }
    }
    ASSERT_EQ(observer.undone.size(), 1u);
    // Column c lies at x = c - 32, and the rectangle runs from the first to the last restored
    // column, both included.
    EXPECT_EQ(observer.undone[0].x0, static_cast<float>(first.x0 - 32));
    EXPECT_EQ(observer.undone[0].x1, static_cast<float>(lastColumn - 32));
    // The patch of the undo is the restored rectangle.
    EXPECT_EQ(deformation->GetLastPatch().x0, first.x0);
    EXPECT_EQ(deformation->GetLastPatch().width, first.width);

    EXPECT_FALSE(deformation->Undo(nullptr));
}

// Additive starts from the sample's own height, the other types from one height shared by the
// whole shape. At column 34 the own height, the centre and the average (42.5 x 0.2) all come to
// 8.5, so those three expect 9.0, while the lowest, 8, gives 8.5.
TEST_F(DeformationTest, DeformTypesAddToTheirReference)
{
    // A 4 x 4 box at (2, 0): centre height 0.25 x 34 = 8.5; the inner corners lie one sample in
    // from the widened rectangle 31 .. 37, at columns 32 (height 8) and 36 (height 9).
    const float centre = 8.5f;
    const float average = (8.0f + 9.0f + 9.0f + 8.0f + centre) * 0.2f;
    const float lowest = 8.0f;
    struct Case
    {
        int32_t type;
        float expected;
    };
    for (const Case& c : {Case{TerrainDeformDesc::DT_Additive, 0.25f * 34.0f + 0.5f},
                          Case{TerrainDeformDesc::DT_AdditiveFromCenter, centre + 0.5f},
                          Case{TerrainDeformDesc::DT_AdditiveFromAverage, average + 0.5f},
                          Case{TerrainDeformDesc::DT_AdditiveFromMin, lowest + 0.5f}})
    {
        // Each type needs untouched ground, since its reference height is read from the terrain as
        // it stands.
        Slope fresh;
        fresh.deformation->Deform(2.0f, 0.0f, 4.0f, 4.0f, 0.0f, MakeKind(1, 1, {{0.5f}}, c.type),
                                  false);
        EXPECT_EQ(fresh.At(34, 32), c.expected) << "type " << c.type;
    }
}

TEST_F(DeformationTest, LayersApplyInTurnAndMapCellsFollowTheRotation)
{
    // Two cells across: the near half (-x) takes the first, the far half the second; a second
    // layer adds to the first layer's result. Rotated by pi the halves swap.
    const TerrainDeformKind kind = MakeKind(2, 1, {{-1.0f, 1.0f}, {0.25f, 0.25f}});
    // Column 30 is at x = -2, in the near half: -1 + 0.25 = -0.75. Column 34 is at x = 2, in the
    // far half: 1 + 0.25 = 1.25.
    deformation->Deform(0.0f, 0.0f, 8.0f, 8.0f, 0.0f, kind, false);
    EXPECT_EQ(At(30, 32), 0.25f * 30.0f - 0.75f);
    EXPECT_EQ(At(34, 32), 0.25f * 34.0f + 1.25f);
    Slope rotated;
    rotated.deformation->Deform(0.0f, 0.0f, 8.0f, 8.0f, 3.1415927f, kind, false);
    EXPECT_EQ(rotated.At(30, 32), 0.25f * 30.0f + 1.25f);
    EXPECT_EQ(rotated.At(34, 32), 0.25f * 34.0f - 0.75f);
}

TEST_F(DeformationTest, RefusedInputsChangeNothing)
{
    const std::vector<uint32_t> before = Bits();
    struct Case
    {
        float x, z, sizeX, sizeZ, angle;
        // A size of zero or a value that is not finite is turned down and returns null. A finite
        // position far off the field is accepted and returns an undo record, although it touches
        // no sample.
        bool refused;  // no undo record either
    };
    for (const Case& c :
         {Case{0.0f, 0.0f, 0.0f, 4.0f, 0.0f, true}, Case{0.0f, 0.0f, 4.0f, 0.0f, 0.0f, true},
          Case{0.0f, 0.0f, kNaN, 4.0f, 0.0f, true}, Case{0.0f, 0.0f, 4.0f, kInf, 0.0f, true},
          Case{kNaN, 0.0f, 4.0f, 4.0f, 0.0f, true}, Case{0.0f, -kInf, 4.0f, 4.0f, 0.0f, true},
          Case{0.0f, 0.0f, 4.0f, 4.0f, kNaN, true}, Case{1e30f, 0.0f, 4.0f, 4.0f, 0.0f, false},
          Case{-1e30f, 1e30f, 4.0f, 4.0f, 1.0f, false}})
    {
        const bool undone =
            deformation->Deform(c.x, c.z, c.sizeX, c.sizeZ, c.angle, Raise(1.0f), true) != nullptr;
        EXPECT_EQ(undone, !c.refused) << c.x << ", " << c.z << ", " << c.sizeX << ", " << c.sizeZ;
    }
    // One comparison after all cases is enough, as any height changed by one of them would still
    // differ here.
    EXPECT_EQ(Bits(), before);
    // A huge size is clamped: the deformation covers the field and stays finite.
    deformation->Deform(0.0f, 0.0f, 1e30f, 1e30f, 0.0f, Raise(1.0f), false);
    EXPECT_EQ(At(0, 0), 1.0f);
    // Column 63 is the last one visited, but the rows go right up to the last, 64.
    EXPECT_EQ(At(63, 64), 0.25f * 63.0f + 1.0f);

    for (const float bad : {0.0f, -1.0f, kNaN, kInf})
    {
        EXPECT_FALSE(deformation->SetMaxOffset(bad)) << bad;
    }
    // A refused limit leaves the former one in place, here the default of 1.
    EXPECT_EQ(deformation->GetMaxOffset(), 1.0f);
    EXPECT_TRUE(deformation->SetMaxOffset(2.5f));
    EXPECT_EQ(deformation->GetMaxOffset(), 2.5f);

    deformation->SetEnabled(false);
    // While disabled, the call returns null even though an undo record was asked for.
    EXPECT_EQ(deformation->Deform(0.0f, 0.0f, 4.0f, 4.0f, 0.0f, Raise(1.0f), true), nullptr);
}

TEST_F(DeformationTest, ChunkHeightBoundsFollowTheDeformedGround)
{
    const Dirt::ChunkHeightBoundsArray& bounds = terrain->GetCore().chunkHeightBounds;
    // The lowest ground of the chunk is at its first column: 32 x 0.25 = 8.
    EXPECT_EQ(bounds.At(1, 1).groundMin, 8.0f);  // column 32 is shared with chunk 0
    deformation->Deform(8.0f, 8.0f, 4.0f, 4.0f, 0.0f, Raise(-20.0f), false);
    float lowest = At(32, 32);
    // The expected minimum is found by visiting all samples of the chunk, its shared first row and
    // column included, and must equal the stored bound exactly.
    for (int32_t row = 32; row < 65; ++row)
    {
        for (int32_t column = 32; column < 65; ++column)
        {
            lowest = std::min(lowest, At(column, row));
        }
    }
    // The centre, column 40, ends at 10 - 20 = -10. The slope is lower on its near side, where
    // column 39 ends at 9.75 - 20 = -10.25.
    EXPECT_LT(lowest, -10.0f);
    EXPECT_EQ(bounds.At(1, 1).groundMin, lowest);
    // The crater lies wholly inside chunk 1, 1, so the bound of the opposite chunk must not move.
    EXPECT_EQ(bounds.At(0, 0).groundMin, 0.0f);
    // A water-including ray finds the crater's floor.
    Math::Vector3f hit;
    Math::Vector3f normal;
    int32_t surface = 0;
    ASSERT_TRUE(terrain->IntersectRay({8.0f, 50.0f, 8.0f}, {0.0f, -100.0f, 0.0f}, hit, normal,
                                      &surface, true, 0.0f));
    // The ray falls on the centre, column 40, row 40, at about -10, well below the chunk's former
    // minimum of 8.
    EXPECT_NEAR(hit.y, At(40, 40), 0.01f);
    EXPECT_LT(hit.y, -9.0f);
}

TEST_F(DeformationTest, CoverIsPaintedForAKindThatNamesOne)
{
    struct Painted
    {
        Math::Vector2f centre;
        float radius;
        int32_t kind;
    };
    std::vector<Painted> painted;
    deformation->SetCoverPainter(
        [&](const Math::Vector2f& centre, float radius, int32_t kind) {
            painted.push_back({centre, radius, kind});
        });
    // This kind names no cover, so it must not reach the painter; only the next call may add an
    // entry.
    deformation->Deform(3.0f, 4.0f, 2.0f, 2.0f, 0.0f, Raise(1.0f), false);
    deformation->Deform(3.0f, 4.0f, 2.0f, 2.0f, 0.0f,
                        MakeKind(1, 1, {{1.0f}}, TerrainDeformDesc::DT_Additive, false, 2), false);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].centre.x, 3.0f);
    EXPECT_EQ(painted[0].centre.y, 4.0f);
    // The radius is the kind's own 3 and does not come from the deformation's size of 2.
    EXPECT_EQ(painted[0].radius, 3.0f);
    EXPECT_EQ(painted[0].kind, 2);
}
}  // namespace
