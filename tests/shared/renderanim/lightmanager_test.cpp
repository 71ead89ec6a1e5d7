/*
 * Tests the light manager along its whole path: lights are filed in a grid of cells, an object's
 * Update gathers the nearest point lights and samples the light grid, and WriteObjectLighting
 * packs the outcome into a buffer. The manager is a singleton that the fixture creates before a
 * test and empties and destroys after it. Tests therefore share no lights, but one that removes a
 * light itself must keep the fixture's list in step. The buffer is read back by member name and
 * type, so the checks depend on the layout's names and not on byte offsets.
 */
#include "shared/renderanim/lightmanager.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "shared/renderanim/renderanimkeys.h"
#include "shared/renderanim/scenelighting.h"
#include "support/fakelightgrid.h"
#include "support/tracecapture.h"

namespace
{
using RunTimeStruct::Buffer;
using RunTimeStruct::Ref;
using testsupport::FakeLightGrid;

// Distinct texture pointers that are never dereferenced.
const pm::Texture* FakeTexture(size_t n)
{
    // The static array gives an address that stays the same between calls, so FakeTexture(5)
    // compares equal to a later FakeTexture(5). n must be below 16.
    static const char slots[16] = {};
    return reinterpret_cast<const pm::Texture*>(&slots[n]);
}

// Copies element `index` of a member out of the buffer. T must be at least type->size bytes long,
// since that many are copied into it.
template <class T>
T ReadMember(const Buffer& buffer, Dictionary::Key name, const RunTimeStruct::TypeInfo* type,
             uint32_t index = 0)
{
    // Asks for index + 1 elements, so an array too short for the index gives null here. For index
    // 4 of a Vector4f array it asks for 5 elements and then reads 4 * 16 = 64 bytes in.
    const void* at = buffer.GetVoidPtr(Ref(name, index + 1, type));
    EXPECT_NE(at, nullptr);
    // A failed lookup returns this zeroed value together with a failed expectation, so the test
    // goes on without reading through null.
    T value{};
    if (at != nullptr)
    {
        std::memcpy(&value,
                    static_cast<const uint8_t*>(at) + static_cast<size_t>(type->size) * index,
                    type->size);
    }
    return value;
}

Math::Vector4f ReadVector4(const Buffer& buffer, Dictionary::Key name, uint32_t index = 0)
{
    return ReadMember<Math::Vector4f>(buffer, name, RunTimeStruct::GetTypeInfo_Math_Vector4f(),
                                      index);
}

const pm::Texture* ReadTexture(const Buffer& buffer, Dictionary::Key name)
{
    return ReadMember<const pm::Texture*>(buffer, name, RunTimeStruct::GetTypeInfo_pm_Texture());
}

// `half` is half the edge length: centre (50, 0, 50) with 0.5 spans 49.5 to 50.5 in x and z.
Math::AABBf BoxAround(const Math::Vector3f& centre, float half)
{
    return {{centre.x - half, centre.y - half, centre.z - half},
            {centre.x + half, centre.y + half, centre.z + half}};
}

// Row 3 holds the translation, from which the light grid's sampling position follows.
Math::Matrix43f At(const Math::Vector3f& position)
{
    Math::Matrix43f transform;
    transform.SetRow(3, position);
    return transform;
}

// Owns what a test registers. `lights` and `objects` are the lists that TearDown hands back to the
// manager, so pointers obtained without AddPoint and NewObject are not cleaned up through them.
class LightManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LightManager::Create());
        manager = LightManager::Instance();
    }
    void TearDown() override
    {
        for (LitObject* object : objects)
        {
            manager->DestroyLitObject(object);
        }
        // Tests keep no pointer to the suns they add, so they are fetched one after another until
        // the manager has none left.
        while (LightSource* sun = manager->GetDirectionalLight())
        {
            manager->RemoveLight(sun);
        }
        // Entries must still be registered: the manager refuses a light it no longer knows, and
        // the pointer would be stale by then.
        for (LightSource* light : lights)
        {
            manager->RemoveLight(light);
        }
        LightManager::Destroy();
    }

    LightSource* AddPoint(const Math::Vector3f& position)
    {
        lights.push_back(manager->AddPointLight({1, 1, 1, 1}, position));
        return lights.back();
    }
    LitObject* NewObject()
    {
        objects.push_back(manager->CreateLitObject({{0, 0, 0}, 1.0f}));
        return objects.back();
    }
    // Updates the object at the box's centre.
    void Update(LitObject& object, const Math::AABBf& box)
    {
        // The transform is placed at the middle of the box, so a box from 7 to 9 puts the object
        // at 8. True is expected from a disabled manager as well.
        EXPECT_TRUE(
            UpdateObjectLighting(At((box.minimum + box.maximum) * 0.5f), object, *manager, box));
    }
    // Uses the manager's own layout, so the members it writes are present. The tests rely on the
    // contents starting as zeros.
    Buffer LightingBuffer() const
    {
        Buffer buffer;
        buffer.Setup(manager->GetLayout());
        return buffer;
    }

    LightManager* manager = nullptr;
    std::vector<LightSource*> lights;  // point lights still registered
    std::vector<LitObject*> objects;
};

// The cell count per axis is the extent divided by 8, rounded up and held between 1 and 512.
TEST_F(LightManagerTest, GridSizeFollowsTheBounds)
{
    // SetUp has already created the manager, and a second Create is refused. The 8 by 8 grid below
    // is the state before any SetBounds.
    EXPECT_FALSE(LightManager::Create());
    EXPECT_EQ(manager->GetPointLightGrid().GetWidth(), 8);
    EXPECT_EQ(manager->GetPointLightGrid().GetHeight(), 8);
    EXPECT_TRUE(manager->ArePointLightsEnabled());

    struct Case
    {
        float minX, maxX, minZ, maxZ;
        int32_t width, height;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // First case: 100 / 8 = 12.5 gives 13 columns and 50 / 8 = 6.25 gives 7 rows. Second case: 8 /
    // 8 is exactly 1, while 8.5 / 8 just passes 1 and gives 2. A NaN extent falls back to one cell
    // without affecting the other axis.
    const Case cases[] = {
        {0, 100, 0, 50, 13, 7},
        {-4, 4, 0, 8.5f, 1, 2},
        {5, 5, 3, -3, 1, 1},  // empty and inverted bounds still give a cell
        {0, nan, 0, 16, 1, 2},
        {0, 1e9f, 0, 1e9f, 512, 512},  // held to the most cells a map can use
    };
    for (const Case& c : cases)
    {
        manager->SetBounds(c.minX, c.maxX, c.minZ, c.maxZ);
        EXPECT_EQ(manager->GetPointLightGrid().GetWidth(), c.width) << c.maxX;
        EXPECT_EQ(manager->GetPointLightGrid().GetHeight(), c.height) << c.maxZ;
    }
}

// The cell is the offset from the minimum divided by 8 and rounded down, then held to the grid; y
// plays no part.
TEST_F(LightManagerTest, PointLightsAreFiledByTheirCell)
{
    manager->SetBounds(0, 100, 0, 50);
    struct Case
    {
        Math::Vector3f position;
        int32_t x, z;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // These bounds give 13 by 7 cells. 8 / 8 = 1 is column 1 and 7.99 / 8 is still row 0. 60 / 8 =
    // 7.5 would be row 7 and is held to 6, x = 1000 is held to column 12, and a NaN coordinate
    // goes to cell 0.
    const Case cases[] = {
        {{8.0f, 0, 7.99f}, 1, 0},   // on a boundary: the higher cell
        {{-5.0f, 3, 60.0f}, 0, 6},  // outside the bounds: the edge cells
        {{1000.0f, 0, -1e30f}, 12, 0},
        {{nan, 0, 16.0f}, 0, 2},
    };
    for (const Case& c : cases)
    {
        LightSource* light = AddPoint(c.position);
        const LightList& cell = manager->GetPointLightGrid().GetCell(c.x, c.z);
        EXPECT_NE(std::find(cell.begin(), cell.end(), light), cell.end()) << c.x << "," << c.z;
        EXPECT_EQ(light->GetName(), ra::keys::kFXLight);
        EXPECT_EQ(light->GetType(), LightType::kPoint);
    }
    // Lights outside the bounds or with a NaN coordinate are counted like the others, so none is
    // dropped or filed twice.
    EXPECT_EQ(manager->GetPointLightGrid().GetLightCount(), std::size(cases));

    // Moving changes the cell; the count stays.
    LightSource* moving = lights[0];
    // The position has to change through this call, because the light must also leave its old
    // cell. lights[0] was filed in (1, 0); 90 / 8 = 11.25 and 45 / 8 = 5.625 put it in (11, 5).
    SetDynamicLightPosition(*moving, {90.0f, 0, 45.0f});
    const LightList& from = manager->GetPointLightGrid().GetCell(1, 0);
    const LightList& to = manager->GetPointLightGrid().GetCell(11, 5);
    EXPECT_EQ(std::find(from.begin(), from.end(), moving), from.end());
    EXPECT_NE(std::find(to.begin(), to.end(), moving), to.end());
    EXPECT_EQ(manager->GetPointLightGrid().GetLightCount(), std::size(cases));
}

TEST_F(LightManagerTest, NewBoundsKeepTheRegisteredPointLights)
{
    // Added while the grid still has its first bounds. SetBounds has to file it again: 20 / 8 =
    // 2.5 gives cell (2, 2).
    LightSource* light = AddPoint({20.0f, 0, 20.0f});
    manager->SetBounds(0, 100, 0, 100);
    EXPECT_EQ(manager->GetPointLightGrid().GetLightCount(), 1u);
    EXPECT_EQ(manager->GetPointLightGrid().GetCell(2, 2).size(), 1u);

    LitObject* object = NewObject();
    // The object finds its lights through the cells, so this also shows that the new grid can be
    // searched.
    Update(*object, BoxAround({21.0f, 0, 21.0f}, 1.0f));
    ASSERT_EQ(object->pointLights.size(), 1u);
    EXPECT_EQ(object->pointLights[0], light);
}

TEST_F(LightManagerTest, ObjectsKeepTheirFourNearestLightsInVisitingOrderOfEquals)
{
    manager->SetBounds(0, 100, 0, 100);
    // Around the box centre (50, 0, 50): distances 1, 2, 3, 4, 5, 6 and one light beyond the
    // cell margin.
    LightSource* d3 = AddPoint({53.0f, 0, 50.0f});
    // The lights are registered out of distance order, so the expected list can come only from
    // sorting by distance and not from the order of adding.
    LightSource* d6 = AddPoint({50.0f, 0, 56.0f});
    LightSource* d1 = AddPoint({50.0f, 1.0f, 50.0f});  // y counts in the distance
    LightSource* d5 = AddPoint({45.0f, 0, 50.0f});
    LightSource* d2 = AddPoint({50.0f, 0, 48.0f});
    LightSource* d4 = AddPoint({50.0f, 4.0f, 50.0f});
    AddPoint({50.0f, 0, 75.0f});
    LitObject* object = NewObject();
    const Math::AABBf box = BoxAround({50.0f, 0, 50.0f}, 0.5f);
    Update(*object, box);
    // The list holds at most four lights, nearest first, so d5 and d6 drop out. Were y ignored, d1
    // and d4 would both be at distance 0 and the order would differ.
    EXPECT_EQ(std::vector<LightSource*>(object->pointLights.begin(), object->pointLights.end()),
              (std::vector<LightSource*>{d1, d2, d3, d4}));
    (void)d5;
    (void)d6;

    // Equal distances: the light of the lower row comes first, then the lower column, then the
    // earlier in its cell.
    for (LightSource* light : lights)
    {
        manager->RemoveLight(light);
    }
    // The removed pointers must leave the fixture's list, or TearDown would hand them to the
    // manager a second time.
    lights.clear();
    // The lights sit 10 from the centre except `nearer`, which is at 9. In cells, south and nearer
    // are in row 5, west, westAgain and east in row 6, and north in row 7.
    LightSource* east = AddPoint({60.0f, 0, 50.0f});
    LightSource* north = AddPoint({50.0f, 0, 60.0f});
    LightSource* south = AddPoint({50.0f, 0, 40.0f});
    LightSource* west = AddPoint({40.0f, 0, 50.0f});
    LightSource* nearer = AddPoint({50.0f, 0, 41.0f});
    LightSource* westAgain = AddPoint({40.0f, 0, 50.0f});
    Update(*object, box);
    // `nearer` wins on distance although south, in the same cell, was added before it. The three
    // places left go to the equals in visiting order: south of row 5, then west and westAgain of
    // column 5. East, of column 7, and north, of row 7, come too late.
    EXPECT_EQ(std::vector<LightSource*>(object->pointLights.begin(), object->pointLights.end()),
              (std::vector<LightSource*>{nearer, south, west, westAgain}));
    (void)east;
    (void)north;
}

TEST_F(LightManagerTest, RemovingALightTakesItFromGridAndObjects)
{
    LightSource* first = AddPoint({1.0f, 0, 1.0f});
    LightSource* second = AddPoint({2.0f, 0, 2.0f});
    LitObject* object = NewObject();
    Update(*object, BoxAround({0, 0, 0}, 1.0f));
    ASSERT_EQ(object->pointLights.size(), 2u);

    // The object's list must lose the light at once, without another Update, or it would keep a
    // pointer to a light that is gone. The grid, the manager's count and the object are checked
    // separately because each holds its own record.
    EXPECT_TRUE(RemoveDynamicLight(*manager, first));
    lights.erase(lights.begin());
    ASSERT_EQ(object->pointLights.size(), 1u);
    EXPECT_EQ(object->pointLights[0], second);
    EXPECT_EQ(manager->GetPointLightGrid().GetLightCount(), 1u);
    EXPECT_EQ(manager->GetLightCount(), 1u);

    // A light that is not registered (here: one removed already, never dereferenced) is refused
    // and nothing else changes.
    testsupport::TraceCapture trace("LIGHTING -- ");
    EXPECT_FALSE(manager->RemoveLight(first));
    EXPECT_FALSE(manager->RemoveLight(nullptr));
    // Both refusals are traced, the null pointer included.
    EXPECT_EQ(trace.Count("not registered"), 2u);
    EXPECT_EQ(manager->GetLightCount(), 1u);
    EXPECT_EQ(object->pointLights.size(), 1u);

    // This object lives on the stack and was not made by CreateLitObject. The manager must look it
    // up before destroying anything, since deleting a stack object is undefined behaviour.
    LitObject stranger;
    manager->DestroyLitObject(&stranger);
    EXPECT_EQ(trace.Count("not registered"), 3u);
    EXPECT_EQ(manager->GetLitObjectCount(), 1u);
}

TEST_F(LightManagerTest, WithoutALightGridTheAmbientLightIsPacked)
{
    for (size_t k = 0; k < 9; ++k)
    {
        // Red, green and blue get n, 10n and 100n, so a swapped channel or coefficient shows up as
        // a wrong value.
        const float n = static_cast<float>(k + 1);
        manager->AmbientSH()[k] = {n, 10.0f * n, 100.0f * n};
    }
    LitObject* object = NewObject();
    object->coefficients[0] = {1000.0f, 1000.0f, 1000.0f};  // not used without a grid
    // Ignored as well: without a light grid the buffer's environment map is expected to be null.
    object->environmentMap = FakeTexture(3);
    Buffer buffer = LightingBuffer();
    const pm::Texture* garbage = FakeTexture(9);
    for (Dictionary::Key name :
         {ra::keys::kLightmapTexture, ra::keys::kTerrainNormalsTexture, ra::keys::kEnvMap})
    {
        // The texture members are filled first, so the null checks at the end prove that null was
        // written and not merely left over from a zeroed buffer.
        std::memcpy(buffer.GetVoidPtr(Ref(name, 1, RunTimeStruct::GetTypeInfo_pm_Texture())),
                    &garbage, RunTimeStruct::GetTypeInfo_pm_Texture()->size);
    }

    WriteObjectLighting(*manager, *object, buffer);

    // Three vectors for red, green and blue, three more in the same channel order, and one shared
    // by the channels. In row 0, x is twice y because coefficients 3 and 1 hold 4 and 2, and w
    // works out as 0.282095 * 1 - 0.078848 * 7 = -0.26984.
    const Math::Vector4f expected[7] = {
        {-1.30294f, -0.65147f, 0.977205f, -0.26984f}, {-13.0294f, -6.5147f, 9.77205f, -2.6984f},
        {-130.294f, -65.147f, 97.7205f, -26.984f},    {1.36569f, -1.63882f, 1.65581f, -2.1851f},
        {13.6569f, -16.3882f, 16.5581f, -21.851f},    {136.569f, -163.882f, 165.581f, -218.51f},
        {1.22912f, 12.2912f, 122.912f, 1.0f},
    };
    for (uint32_t i = 0; i < 7; ++i)
    {
        const Math::Vector4f got = ReadVector4(buffer, ra::keys::kSHLight, i);
        const float* g = &got.x;
        const float* e = &expected[i].x;
        for (int c = 0; c < 4; ++c)
        {
            // The tolerance grows with the value, as the expected numbers have about six digits:
            // -218.51 may be off by about 0.02, and 1.0 by about 0.0001.
            EXPECT_NEAR(g[c], e[c], 1e-4f * std::fabs(e[c]) + 1e-6f) << i << "." << c;
        }
    }
    EXPECT_EQ(ReadTexture(buffer, ra::keys::kLightmapTexture), nullptr);
    EXPECT_EQ(ReadTexture(buffer, ra::keys::kTerrainNormalsTexture), nullptr);
    EXPECT_EQ(ReadTexture(buffer, ra::keys::kEnvMap), nullptr);
}

TEST_F(LightManagerTest, TheLightGridIsSampledWhenTheObjectMovesOrTheGridChanges)
{
    FakeLightGrid grid;
    // Makes the fake return the sampled position as coefficient 0, which the steps below compare
    // with the object's position.
    grid.positionInZero = true;
    grid.lightmap = FakeTexture(1);
    grid.terrainNormals = FakeTexture(2);
    // The nearest region supplies the environment map: x = 8 is 2 away from the second and 8 from
    // the first, while x = 4 is closer to the first.
    grid.regions = {{{0, 0, 0}, FakeTexture(5)}, {{10, 0, 0}, FakeTexture(6)}};
    manager->SetLightGrid(&grid);
    LitObject* object = NewObject();

    struct Step
    {
        Math::Vector3f position;
        uint32_t version;
        int samples;  // in all, after the step
        const pm::Texture* environmentMap;
    };
    const Step steps[] = {
        {{8, 0, 0}, 1, 1, FakeTexture(6)},
        {{8, 0, 0}, 1, 1, FakeTexture(6)},  // unchanged: no sample
        {{4, 0, 0}, 1, 2, FakeTexture(5)},  // moved
        {{4, 0, 0}, 7, 3, FakeTexture(5)},  // the grid changed
    };
    for (const Step& step : steps)
    {
        // The version must be set before Update, which compares it with that of the last sample.
        // The jump from 1 to 7 shows that a differing value is enough.
        grid.version = step.version;
        Update(*object, BoxAround(step.position, 1.0f));
        EXPECT_EQ(grid.samples, step.samples);
        EXPECT_EQ(object->environmentMap, step.environmentMap);
        EXPECT_EQ(object->coefficients[0], step.position);
    }
    // Setting the same grid again discards what was sampled: the count goes from 3 to 4 though
    // neither position nor version changed.
    manager->SetLightGrid(&grid);  // every object samples again
    Update(*object, BoxAround({4, 0, 0}, 1.0f));
    EXPECT_EQ(grid.samples, 4);

    Buffer buffer = LightingBuffer();
    WriteObjectLighting(*manager, *object, buffer);
    EXPECT_EQ(ReadTexture(buffer, ra::keys::kLightmapTexture), FakeTexture(1));
    EXPECT_EQ(ReadTexture(buffer, ra::keys::kTerrainNormalsTexture), FakeTexture(2));
    EXPECT_EQ(ReadTexture(buffer, ra::keys::kEnvMap), FakeTexture(5));
    // L0 = (4, 0, 0) only: the red A vector carries C0 * 4 in w.
    EXPECT_NEAR(ReadVector4(buffer, ra::keys::kSHLight, 0).w, shpacking::kC0 * 4.0f, 1e-6f);

    grid.regions.clear();
    // Without a new version the object would not sample again and would keep texture 5, although
    // the regions are gone.
    grid.version = 8;
    Update(*object, BoxAround({4, 0, 0}, 1.0f));
    EXPECT_EQ(object->environmentMap, nullptr);
    // The grid is a local of this test while the manager lives until TearDown, so the manager's
    // pointer has to be cleared first.
    manager->SetLightGrid(nullptr);
}

TEST_F(LightManagerTest, TheSunAndThePointLightsAreWritten)
{
    Buffer buffer = LightingBuffer();
    // Recognisable values, so that an unwanted write to the sun members would be noticed.
    const Math::Vector3f oldDir{7, 8, 9};
    const Math::Vector4f oldDiffuse{1, 2, 3, 4};
    std::memcpy(buffer.GetVoidPtr(
                    Ref(ra::keys::kDirLight0Dir, 1, RunTimeStruct::GetTypeInfo_Math_Vector3f())),
                &oldDir, sizeof oldDir);
    std::memcpy(buffer.GetVoidPtr(Ref(ra::keys::kDirLight0Diffuse, 1,
                                      RunTimeStruct::GetTypeInfo_Math_Vector4f())),
                &oldDiffuse, sizeof oldDiffuse);
    LitObject* object = NewObject();

    // Without a directional light the two sun members keep what they held.
    WriteObjectLighting(*manager, *object, buffer);
    EXPECT_EQ(ReadMember<Math::Vector3f>(buffer, ra::keys::kDirLight0Dir,
                                         RunTimeStruct::GetTypeInfo_Math_Vector3f()),
              oldDir);
    EXPECT_EQ(ReadVector4(buffer, ra::keys::kDirLight0Diffuse), oldDiffuse);
    EXPECT_EQ(
        ReadMember<int32_t>(buffer, ra::keys::kNumPointLights, RunTimeStruct::GetTypeInfo_int()),
        0);

    // A quarter turn about x: forward (0, 0, 1) becomes (0, -1, 0).
    const float h = std::sqrt(0.5f);
    // h is both the sine and the cosine of 45 degrees, half the turn. The written direction is the
    // forward axis turned by this rotation, y being -2 * h * h = -1.
    manager->AddDirectionalLight(Dictionary::Instance().GetKey("sun"), {h, 0, 0, h},
                                 {0.5f, 0.25f, 1, 1});
    LightSource* near = AddPoint({1, 2, 3});
    near->colour = {0.1f, 0.2f, 0.3f, 0.4f};
    AddPoint({4, 5, 6});
    Update(*object, BoxAround({0, 0, 0}, 1.0f));
    WriteObjectLighting(*manager, *object, buffer);

    const Math::Vector3f dir = ReadMember<Math::Vector3f>(
        buffer, ra::keys::kDirLight0Dir, RunTimeStruct::GetTypeInfo_Math_Vector3f());
    EXPECT_NEAR(dir.x, 0.0f, 1e-6f);
    EXPECT_NEAR(dir.y, -1.0f, 1e-6f);
    EXPECT_NEAR(dir.z, 0.0f, 1e-6f);
    EXPECT_EQ(ReadVector4(buffer, ra::keys::kDirLight0Diffuse),
              (Math::Vector4f{0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(
        ReadMember<int32_t>(buffer, ra::keys::kNumPointLights, RunTimeStruct::GetTypeInfo_int()),
        2);
    // The array holds four positions with w = 0, then four colours in the same light order. Index
    // 4 is therefore the colour of light 0, the nearer one.
    EXPECT_EQ(ReadVector4(buffer, ra::keys::kPointLightPosColour, 0), (Math::Vector4f{1, 2, 3, 0}));
    EXPECT_EQ(ReadVector4(buffer, ra::keys::kPointLightPosColour, 1), (Math::Vector4f{4, 5, 6, 0}));
    EXPECT_EQ(ReadVector4(buffer, ra::keys::kPointLightPosColour, 4), near->colour);
}

TEST_F(LightManagerTest, ADisabledManagerTouchesNothing)
{
    FakeLightGrid grid;
    manager->SetLightGrid(&grid);
    AddPoint({1, 0, 1});
    manager->AddDirectionalLight(Dictionary::Instance().GetKey("sun"), {}, {1, 1, 1, 1});
    LitObject* object = NewObject();
    manager->SetEnabled(false);

    // Even the world box stays as constructed; an enabled manager would be expected to store a
    // maximum of (3, 1, 3).
    Update(*object, BoxAround({2, 0, 2}, 1.0f));
    EXPECT_EQ(grid.samples, 0);
    EXPECT_TRUE(object->pointLights.empty());
    EXPECT_EQ(object->worldBox.maximum, (Math::Vector3f{}));

    Buffer buffer = LightingBuffer();
    WriteObjectLighting(*manager, *object, buffer);
    // Compares the whole buffer with zeros, so a sun colour of 1 or a light count of 1 written by
    // mistake would fail.
    const std::vector<uint8_t> zeros(buffer.GetSize(), 0);
    EXPECT_EQ(std::memcmp(buffer.GetData(), zeros.data(), zeros.size()), 0);

    manager->SetEnabled(true);
    // The same Update now does the work it skipped, so enabling needs no further setup.
    Update(*object, BoxAround({2, 0, 2}, 1.0f));
    EXPECT_EQ(grid.samples, 1);
    EXPECT_EQ(object->pointLights.size(), 1u);
    manager->SetLightGrid(nullptr);
}

TEST_F(LightManagerTest, ABufferLackingSomeMembersGetsTheOthers)
{
    RunTimeStruct::Layout layout;
    const Dictionary::Key other = Dictionary::Instance().GetKey("lightingTestOther");
    ASSERT_TRUE(layout.AddMember(other, RunTimeStruct::GetTypeInfo_float(), 1));
    // The one member here that matches the writer by name, type and length, so its value is
    // expected to arrive.
    ASSERT_TRUE(layout.AddMember(ra::keys::kNumPointLights, RunTimeStruct::GetTypeInfo_int(), 1));
    // The right name with another type, and too short an array: neither is written.
    ASSERT_TRUE(
        layout.AddMember(ra::keys::kDirLight0Dir, RunTimeStruct::GetTypeInfo_Math_Vector4f(), 1));
    // The packed light takes seven vectors, as read in the ambient test. With six the member is
    // left out as a whole, not filled in part.
    ASSERT_TRUE(
        layout.AddMember(ra::keys::kSHLight, RunTimeStruct::GetTypeInfo_Math_Vector4f(), 6));
    layout.Finish();
    Buffer buffer;
    buffer.Setup(layout);

    manager->AddDirectionalLight(Dictionary::Instance().GetKey("sun"), {}, {1, 1, 1, 1});
    AddPoint({1, 0, 1});
    // Gives the packed light something other than zero, so that a partial write would be visible
    // below.
    manager->AmbientSH()[0] = {1, 1, 1};
    LitObject* object = NewObject();
    Update(*object, BoxAround({0, 0, 0}, 1.0f));
    WriteObjectLighting(*manager, *object, buffer);

    EXPECT_EQ(
        ReadMember<int32_t>(buffer, ra::keys::kNumPointLights, RunTimeStruct::GetTypeInfo_int()),
        1);
    EXPECT_EQ(ReadMember<float>(buffer, other, RunTimeStruct::GetTypeInfo_float()), 0.0f);
    EXPECT_EQ(ReadVector4(buffer, ra::keys::kDirLight0Dir), (Math::Vector4f{}));
    EXPECT_EQ(ReadVector4(buffer, ra::keys::kSHLight, 0), (Math::Vector4f{}));
}
}  // namespace
