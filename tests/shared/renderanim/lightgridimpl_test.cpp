/*
 * Exercises a light grid from sampling its cells to its probes, its textures and its use by the
 * light manager. The grids from MakeGrid hold each cell's column and row in x and y of coefficient
 * 0, and k in z of coefficient k, so a sample shows directly where it was taken. An observer
 * records the grid's notifications for the probe tests. The later tests pass grids to an
 * atmosphere, which attaches them to the shared LightManager when its sun is applied.
 */
#include "shared/renderanim/lightgridimpl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "atmospherefiletestsupport.h"
#include "engine/math/matrix.h"
#include "engine/prismel/pngfile.h"
#include "engine/prismel/shaderglobals.h"
#include "engine/prismel/texture.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/lightmanager.h"

using atmospheretest::MakeGrid;

namespace
{
// Coefficient 0 of a sample, whose x and y are the blended column and row.
Math::Vector3f SampleAt(const LightGridImpl& grid, float x, float z)
{
    // The height is arbitrary, since the expected values depend on x and z alone.
    LightGrid::Coefficients out;
    SampleLightGrid(grid, {x, 123.0f, z}, out);
    return out[0];
}

// Records probe ids in the order of the calls. The grid is given a plain pointer, so an observer
// must be removed before it goes away.
class Observer : public LightGridObserver
{
public:
    void OnProbeAdded(const EnvironmentProbe& probe) override { added.push_back(probe.id); }
    void OnProbeChanged(const EnvironmentProbe& probe) override { changed.push_back(probe.id); }
    void OnLightGridDestroyed(const LightGridImpl&) override { ++destroyed; }
    std::vector<int32_t> added;
    std::vector<int32_t> changed;
    int destroyed = 0;
};
}  // namespace

TEST(LightGridImplTest, SamplesBlendTheFourCellsAroundThePoint)
{
    const auto grid = MakeGrid(4, 4);
    ASSERT_NE(grid, nullptr);
    // Cells here are one unit wide with their values at the centres, so the blended column is x -
    // 0.5 held between 0 and 3. At x = 1.25 that is 0.75: a quarter of column 0 and three quarters
    // of column 1.
    struct Case
    {
        float x, z;
        Math::Vector3f expected;  // blended column, row, coefficient 0
    } const cases[] = {
        {0.5f, 0.5f, {0, 0, 0}},        // a cell centre gives that cell
        {2.5f, 1.5f, {2, 1, 0}},        // another centre
        {1.0f, 1.0f, {0.5f, 0.5f, 0}},  // between four centres
        {1.25f, 3.5f, {0.75f, 3, 0}},   // a quarter of the way along x
        {-10.0f, 1.5f, {0, 1, 0}},      // outside: as on the border
        {99.0f, 99.0f, {3, 3, 0}},      // past the far corner
        {0.1f, 3.9f, {0, 3, 0}},        // inside the border half-cell
    };
    for (const Case& c : cases)
    {
        const Math::Vector3f got = SampleAt(*grid, c.x, c.z);
        EXPECT_NEAR(got.x, c.expected.x, 1e-5f) << c.x << ", " << c.z;
        EXPECT_NEAR(got.y, c.expected.y, 1e-5f) << c.x << ", " << c.z;
        EXPECT_NEAR(got.z, c.expected.z, 1e-5f) << c.x << ", " << c.z;
    }
    // The ninth coefficient is carried through the blend too.
    LightGrid::Coefficients out;
    // The four cells all hold 8 in z of this coefficient, so blending them must give 8 again.
    grid->Sample({1.0f, 0.0f, 1.0f}, out);
    EXPECT_NEAR(out[8].z, 8.0f, 1e-5f);
}

TEST(LightGridImplTest, OneCellGivesItsValuesEverywhere)
{
    const auto grid = MakeGrid(1, 1, 50.0f);
    ASSERT_NE(grid, nullptr);
    for (const float p : {-100.0f, 0.0f, 12.5f, 25.0f, 49.9f, 1000.0f})
    {
        LightGrid::Coefficients out;
        grid->Sample({p, 0.0f, p}, out);
        for (size_t k = 0; k < out.size(); ++k)
        {
            // There is no second cell to blend with, so the values are compared exactly, without a
            // tolerance.
            EXPECT_EQ(out[k], (Math::Vector3f{0, 0, static_cast<float>(k)})) << p;
        }
    }
}

TEST(LightGridImplTest, NearestLookupTakesTheCellThePointLiesIn)
{
    const auto grid = MakeGrid(4, 4);
    LightGrid::Coefficients out;
    // At x = 1.9 the lookup gives column 1, where blending would give 1.4. Points outside take the
    // border cell, so -5 gives column 0 and 40 gives row 3.
    grid->SampleNearest({1.9f, 0.0f, 3.1f}, out);
    EXPECT_EQ(out[0], (Math::Vector3f{1, 3, 0}));
    grid->SampleNearest({-5.0f, 0.0f, 40.0f}, out);
    EXPECT_EQ(out[0], (Math::Vector3f{0, 3, 0}));
}

TEST(LightGridImplTest, RefusesGridsThatDoNotMatchTheirCells)
{
    // Several cases have the right number of cells so that another rule must refuse them: -1 x -1
    // multiplies to 1, and 257 x 1 has its 257 cells but a side above 256. A zero or NaN extent is
    // refused too.
    struct Case
    {
        int32_t columns, rows;
        size_t cells;
        float maxX;
    } const cases[] = {
        {0, 4, 0, 4.0f}, {4, 0, 0, 4.0f}, {-1, -1, 1, 4.0f},
        {2, 2, 3, 4.0f}, {2, 2, 5, 4.0f}, {257, 1, 257, 4.0f},
        {2, 2, 4, 0.0f}, {2, 2, 4, NAN},  {256, 256, 65536, 4.0f},  // the largest: accepted
    };
    for (const Case& c : cases)
    {
        LightGridImpl grid;
        const bool accepted = grid.SetCells(0.0f, c.maxX, 0.0f, 4.0f, c.columns, c.rows,
                                            std::vector<LightGridCell>(c.cells), 0.0f);
        // Only the last case has 256 columns, so this singles out the one grid to be accepted.
        const bool expected = c.columns == 256;
        EXPECT_EQ(accepted, expected) << c.columns << " x " << c.rows << ", " << c.cells;
        if (!accepted)
        {
            EXPECT_EQ(grid.GetColumns(), 0);
            EXPECT_TRUE(grid.GetCells().empty());
            LightGrid::Coefficients out;
            // The nines show whether Sample really writes zeros or merely leaves the output
            // untouched.
            out[0] = {9, 9, 9};
            grid.Sample({1, 1, 1}, out);  // an empty grid samples as zero
            EXPECT_EQ(out[0], (Math::Vector3f{0, 0, 0}));
        }
    }
}

TEST(LightGridImplTest, NearestProbeIsTheClosestAndTheFirstOfEquals)
{
    LightGridImpl grid;
    Observer observer;
    grid.AddObserver(&observer);
    // A grid without probes answers with null.
    EXPECT_EQ(grid.FindNearestProbe({0, 0, 0}), nullptr);
    EnvironmentProbe* a = grid.AddEnvironmentProbe({10, 0, 0});
    EnvironmentProbe* b = grid.AddEnvironmentProbe({-10, 0, 0});
    EnvironmentProbe* c = grid.AddEnvironmentProbe({0, 30, 0});
    // These pointers are used after further probes have been added, so adding one must not move
    // the others.
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(a->id, 1);
    EXPECT_EQ(b->id, 2);
    EXPECT_EQ(c->id, 3);
    // Both a and b are 10 away and c is 30 away, so the order of adding decides.
    EXPECT_EQ(grid.FindNearestProbe({0, 0, 0}), a);  // equal distance: added first
    EXPECT_EQ(grid.FindNearestProbe({-4, 0, 0}), b);
    // From here c is 12 away, and a and b about 20.6.
    EXPECT_EQ(grid.FindNearestProbe({0, 18, 0}), c);  // y counts
    EXPECT_EQ(grid.FindNearestRegion({-4, 0, 0}), b);
    EXPECT_EQ(observer.added, (std::vector<int32_t>{1, 2, 3}));
    // The probe's reflection map is its 128 x 128 cube.
    ASSERT_NE(a->cubeMap, nullptr);
    // A plain pointer to the same texture that the smart pointer cubeMap holds.
    EXPECT_EQ(a->environmentMap, a->cubeMap.get());
    EXPECT_EQ(a->cubeMap->GetFormat().dimension, pm::Texture::kDimensionCube);
    EXPECT_EQ(a->cubeMap->GetFormat().width, 128);
    EXPECT_EQ(a->surfaceFormat, 1);
    // Locals are destroyed in reverse order, so the observer goes before the grid. Without this,
    // the grid's destructor would notify an object that no longer exists.
    grid.RemoveObserver(&observer);
}

TEST(LightGridImplTest, ProbeWhoseCubeMapDoesNotLoadKeepsNoNameButTheVersionMoves)
{
    LightGridImpl grid;
    Observer observer;
    grid.AddObserver(&observer);
    EnvironmentProbe* probe = grid.AddEnvironmentProbe({1, 2, 3});
    ASSERT_NE(probe, nullptr);
    const uint32_t before = grid.GetVersion();
    EXPECT_NE(before, 0u);
    // A failed load clears the name but still counts as a change: the version rises by one and the
    // observer is told.
    grid.SetProbeCubeMap(*probe, "no_such_cube");
    EXPECT_TRUE(probe->name.empty());
    EXPECT_EQ(grid.GetVersion(), before + 1);
    EXPECT_EQ(observer.changed, (std::vector<int32_t>{1}));
    {
        // This grid ends with the observer still attached, while the outer one lives on, so the
        // single count comes from here.
        LightGridImpl other;
        other.AddObserver(&observer);
    }
    EXPECT_EQ(observer.destroyed, 1);
    grid.RemoveObserver(&observer);
}

TEST(LightGridImplTest, LightMapAndNormalsComeFromPNGBytes)
{
    LightGridImpl grid;
    const uint32_t pixels[] = {0xFF112233u, 0xFF445566u, 0x80FF0000u, 0x000000FFu};
    const std::vector<uint8_t> png = pm::EncodePNG(pixels, 2, 2);
    ASSERT_FALSE(png.empty());
    ASSERT_TRUE(grid.SetLightMapImage(png));
    const pm::Texture* map = grid.GetLightmapTexture();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetName(), "lightmap texture");
    // The texels must match the source in row order, channel order and alpha, which differs
    // between the pixels.
    const std::vector<uint8_t> texels = map->GetBytes();
    ASSERT_EQ(texels.size(), sizeof(pixels));
    EXPECT_EQ(std::memcmp(texels.data(), pixels, sizeof(pixels)), 0);
    EXPECT_EQ(grid.GetLightMapImage(), png);

    // Bytes that are no PNG leave the grid as it was.
    std::vector<uint8_t> broken = png;
    // Half the file still begins like a PNG, so the decoding itself has to fail.
    broken.resize(broken.size() / 2);
    EXPECT_FALSE(grid.SetTerrainNormalsImage(broken));
    EXPECT_EQ(grid.GetTerrainNormalsTexture(), nullptr);
    EXPECT_FALSE(grid.SetLightMapImage(broken));
    // The same pointer shows that the old texture was kept and not rebuilt.
    EXPECT_EQ(grid.GetLightmapTexture(), map);

    ASSERT_TRUE(grid.SetTerrainNormalsImage(png));
    ASSERT_NE(grid.GetTerrainNormalsTexture(), nullptr);
    EXPECT_EQ(grid.GetTerrainNormalsTexture()->GetName(), "terrain normals texture");
    // Empty input is no error, unlike broken bytes: it succeeds and removes the map.
    EXPECT_TRUE(grid.SetLightMapImage({}));
    EXPECT_EQ(grid.GetLightmapTexture(), nullptr);
}

// The light manager samples the atmosphere's grid for each lit object once its sun is applied,
// and again only when the object moves.
TEST(LightGridImplTest, LightManagerSamplesTheAtmospheresGridForLitObjects)
{
    // Shader globals are shared by the process, so they are reset before and after to keep this
    // test apart from others.
    pm::ShaderGlobals::Reset();
    ASSERT_TRUE(LightManager::Create());
    LightManager* manager = LightManager::Instance();
    {
        // The atmosphere has its own scope so that it ends while the manager still exists, which
        // lets the check after the block see the grid being detached.
        ra::Atmosphere atmosphere;
        atmosphere.SetLightGrid(MakeGrid(4, 4));
        atmosphere.ApplySunLight();
        ASSERT_EQ(manager->GetLightGrid(), atmosphere.GetLightGrid());

        LitObject* object = manager->CreateLitObject({{0, 0, 0}, 1.0f});
        Math::Matrix43f transform;
        // Row 3 is the translation. It puts the object at the centre of column 2, row 1. The box
        // stays the same in both calls, so the new sample after the second transform follows from
        // the translation alone.
        transform.SetRow(3, {2.5f, 0.0f, 1.5f});
        const Math::AABBf box{{2, -1, 1}, {3, 1, 2}};
        ASSERT_TRUE(UpdateObjectLighting(transform, *object, *manager, box));
        EXPECT_EQ(object->coefficients[0], (Math::Vector3f{2, 1, 0}));
        transform.SetRow(3, {0.5f, 0.0f, 3.5f});
        ASSERT_TRUE(UpdateObjectLighting(transform, *object, *manager, box));
        EXPECT_EQ(object->coefficients[0], (Math::Vector3f{0, 3, 0}));
        // The object is given back to the manager that created it, before that manager is
        // destroyed.
        manager->DestroyLitObject(object);

        // With the ambient block off, no grid is attached; a replaced grid is detached.
        atmosphere.GetData().ambient.enabled = false;
        atmosphere.ApplySunLight();
        EXPECT_EQ(manager->GetLightGrid(), nullptr);
        atmosphere.GetData().ambient.enabled = true;
        atmosphere.ApplySunLight();
        // Removing the grid detaches it at once, whereas a new grid is attached only after the sun
        // is applied again.
        atmosphere.SetLightGrid(nullptr);
        EXPECT_EQ(manager->GetLightGrid(), nullptr);
        atmosphere.SetLightGrid(MakeGrid(2, 2));
        atmosphere.ApplySunLight();
        EXPECT_NE(manager->GetLightGrid(), nullptr);
    }
    // The atmosphere's end takes its grid off the manager.
    EXPECT_EQ(manager->GetLightGrid(), nullptr);
    LightManager::Destroy();
    pm::ShaderGlobals::Reset();
}

// Where floating-point textures do not filter, a floating-point light map becomes an 8-bit copy
// of itself; an 8-bit map, or a device that filters, keeps what it has.
TEST(LightGridImplTest, AFloatLightMapIsCopiedToEightBitsWhereFloatsDoNotFilter)
{
    const auto grid = MakeGrid(2, 2, 4.0f);
    // Passing true asks for floating-point texels. The 2 x 2 grid gets a target of 4 x 4 texels.
    ASSERT_TRUE(grid->CreateLightMapTarget(true));
    const pm::Texture* map = grid->GetLightmapTexture();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetName(), "LightGrid lightmap texture");
    EXPECT_EQ(map->GetFormat().width, 4);
    EXPECT_EQ(map->GetFormat().height, 4);
    EXPECT_EQ(map->GetFormat().texelType, pm::Texture::kTexelVector4f);
    // One texel (1, 0.5, 0, 1), the rest zero.
    std::vector<uint8_t> floats = map->GetBytes();
    const float texel[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    std::memcpy(floats.data(), texel, sizeof(texel));
    // The getter returns a const pointer, so the cast is needed to fill the texture.
    ASSERT_TRUE(const_cast<pm::Texture*>(map)->Upload(floats.data(), floats.size()));

    // The argument says whether the device filters floating-point textures; with true the map
    // stays the same object.
    grid->EnsureFilterableLightMap(true);
    EXPECT_EQ(grid->GetLightmapTexture(), map);
    grid->EnsureFilterableLightMap(false);
    const pm::Texture* copy = grid->GetLightmapTexture();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetFormat().texelType, pm::Texture::kTexelColour32Alpha);
    uint32_t first = 0;
    std::memcpy(&first, copy->GetBytes().data(), sizeof(first));
    // From the top byte down this is alpha 0xFF, red 0xFF, green 0x80 and blue 0. Green is 0.5 *
    // 255 = 127.5, rounded up to 128.
    EXPECT_EQ(first, 0xFFFF8000u);
    // The map is already 8-bit, so a second call makes no further copy.
    grid->EnsureFilterableLightMap(false);
    EXPECT_EQ(grid->GetLightmapTexture(), copy);

    // An empty rectangle makes no target.
    LightGridImpl empty;
    EXPECT_FALSE(empty.CreateLightMapTarget(false));
}
