/*
 * Checks the ring effect from its type settings to the triangles it puts into the batch. A test
 * changes a ring type, finishes it with PostLoad, creates an object from it and advances that
 * object with Update. It then reads radius, colour and angles, or builds the quad that would be
 * drawn. The fixture registers the effect classes and publishes the type memory first, and undoes
 * both after the types are released. Further tests cover spawning, the binary form and the field
 * lists for older streams.
 */
#include "shared/fx/fxring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/filesystem/ramstream.h"
#include "fxtestobject.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxcollisionsurface.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxregistration.h"
#include "shared/fx/fxrendercontext.h"

namespace
{
// Water at height 1 west of x = 0, ground at height 2 east of it.
class SplitSurface : public FXCollisionSurface
{
public:
    // Looks at the height alone and ignores the flags, unlike GetSurfacePoint.
    bool IsPointBelow(const Math::Vector3f& p, uint32_t) const override { return p.y < Height(p); }
    void GetSurfacePoint(const Math::Vector3f& p, FXContact& contact, uint32_t flags) const override
    {
        // Water is reported only if the caller asks for it with kFlagWater. Without that flag a
        // point west of 0 gets ground at height 2, and x = 0 itself counts as east.
        const bool water = p.x < 0.0f && (flags & kFlagWater) != 0;
        contact.kind = water ? FXContact::Water : FXContact::Ground;
        contact.position = {p.x, water ? 1.0f : 2.0f, p.z};
        contact.normal = {0.0f, 1.0f, 0.0f};
    }
    bool IntersectSegment(const Math::Segmentf&, FXContact&, uint32_t) const override
    {
        return false;
    }
    bool IsAboveFloor(const Math::AABBf&) const override { return true; }

private:
    static float Height(const Math::Vector3f& p) { return p.x < 0.0f ? 1.0f : 2.0f; }
};

// Owns what a ring needs to exist. Types stay referenced until TearDown, while ring objects belong
// to the test, which deletes them.
class FXRingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterFXClasses();
        FXTypeMemory::Publish(&m_types);
    }
    void TearDown() override
    {
        // The surface was a local of the test and is gone by now, so the manager must let go of
        // it.
        FXManager::SetCollisionSurface(nullptr);
        // The types are released while their memory is still published and their classes still
        // registered; the two calls below take that away.
        m_held.clear();
        FXTypeMemory::Publish(nullptr);
        UnregisterFXClasses();
    }

    // Applies the change between creation and PostLoad, so that PostLoad works on the final
    // settings. The reference in m_held keeps the returned pointer valid until TearDown.
    template <class Change>
    FXRingType* Type(Change change)
    {
        auto* type = FXType::Create<FXRingType>(m_types, Dictionary::Instance().GetKey("ring"));
        m_held.emplace_back(type);
        change(*type);
        type->PostLoad();
        return type;
    }
    FXRingObj* Make(FXRingType* type, const Math::Vector3f& at = {0.0f, 0.0f, 0.0f})
    {
        auto* object = static_cast<FXRingObj*>(type->CreateObject(nullptr, kFXLodHigh));
        EXPECT_NE(object, nullptr);
        Math::Matrix43f transform;
        // Row 3 of the matrix holds the position. It is set before Reset, so the ring starts its
        // life in place.
        transform.SetRow(3, at);
        object->SetTransform(transform);
        object->Reset();
        return object;
    }
    // Uses one fixed view for tests that do not depend on the camera. The quad is only worth
    // reading when the result is true.
    static bool Quad(const FXRingObj& object, FXRingQuad& quad)
    {
        Math::Matrix43f camera;
        return object.BuildQuad({0.0f, 50.0f, 0.0f}, camera, 0.1f, quad);
    }

    FXPublishedPool m_objects{300};
    FXTypeMemory m_types;
    // Declared after m_types, from which the types are created, so any reference still held is
    // dropped before that memory goes.
    std::vector<FXPtr<FXType>> m_held;
};

// Default curves: the radius grows from 0 to 5 over the life while the colour fades from
// opaque white to transparent white.
TEST_F(FXRingTest, DefaultRingGrowsAndFades)
{
    FXRingType* type = Type([](FXRingType&) {});
    FXRingObj* ring = Make(type);
    EXPECT_FLOAT_EQ(ring->GetLifetime(), 5.0f);
    EXPECT_FLOAT_EQ(ring->GetRadius(), 0.0f);
    EXPECT_EQ(ring->GetColour(), 0xFFFFFFFFu);
    struct Step
    {
        float age;
        float radius;
        uint32_t alpha;
    };
    float age = 0.0f;
    // With a life of 5, age 1.25 is a quarter: the radius is 0.25 * 5 = 1.25 and the alpha 0.75 *
    // 255 = 191.25. At 4.9 the alpha is down to 0.02 * 255, about 5.
    for (const Step s : {Step{1.25f, 1.25f, 191}, Step{2.5f, 2.5f, 127}, Step{4.9f, 4.9f, 5}})
    {
        // Update takes the time passed and not the age, hence the difference: 1.25, 1.25 and 2.4.
        ring->Update(s.age - age, false);
        age = s.age;
        EXPECT_NEAR(ring->GetRadius(), s.radius, 1e-4f);
        // The tolerance of 1 leaves open whether the alpha is rounded or cut; the colour bits
        // below it must stay white exactly.
        EXPECT_NEAR(static_cast<double>(ring->GetColour() >> 24), s.alpha, 1.0);
        EXPECT_EQ(ring->GetColour() & 0xFFFFFFu, 0xFFFFFFu);
    }
    EXPECT_FALSE(ring->m_finished);
    // The ring was still alive at 4.9; this takes it to 5.1, past its life of 5.
    ring->Update(0.2f, false);
    EXPECT_TRUE(ring->m_finished);
    delete ring;
}

// The epsilon is a fraction of the duration: 2 * (1 - 0.5) = 1 to 2 * (1 + 0.5) = 3. Taken as
// seconds it would give only 1.5 to 2.5, which the checks on the shortest and longest life rule
// out.
TEST_F(FXRingTest, LifetimesVaryByTheDurationEpsilon)
{
    FXRingType* type = Type(
        [](FXRingType& t)
        {
            t.m_duration = 2.0f;
            t.m_durationEpsilon = 0.5f;
        });
    // Both start values lie outside the possible range, so the first ring replaces them.
    float shortest = 10.0f;
    float longest = 0.0f;
    for (int i = 0; i < 200; ++i)
    {
        FXRingObj* ring = Make(type);
        shortest = std::min(shortest, ring->GetLifetime());
        longest = std::max(longest, ring->GetLifetime());
        delete ring;
    }
    EXPECT_GE(shortest, 1.0f);
    EXPECT_LE(longest, 3.0f);
    EXPECT_LT(shortest, 1.2f);
    EXPECT_GT(longest, 2.8f);
    // The type reports the longest life a ring of it can have, not the middle value.
    EXPECT_FLOAT_EQ(type->GetDuration(), 3.0f);
}

// "FollowTerrain" places the ring 0.05 above the surface point; "Water" and "Land" draw only
// over their own kind of surface.
TEST_F(FXRingTest, FollowTerrainPlacesOrSkipsTheQuad)
{
    SplitSurface surface;
    FXManager::SetCollisionSurface(&surface);
    struct Case
    {
        char follow;
        float x;
        bool drawn;
        float y;
    };
    // The rings stand at height 7. Over water the quad drops to 1 + 0.05, over land to 2 + 0.05,
    // and with no following it stays at 7.
    const Case cases[] = {
        {FXRingType::kFollowWater, 3.0f, false, 0.0f},
        {FXRingType::kFollowWater, -3.0f, true, 1.05f},
        {FXRingType::kFollowLand, -3.0f, false, 0.0f},
        {FXRingType::kFollowLand, 3.0f, true, 2.05f},
        {FXRingType::kFollowTerrain, -3.0f, true, 1.05f},
        {FXRingType::kFollowTerrain, 3.0f, true, 2.05f},
        {FXRingType::kFollowNone, 3.0f, true, 7.0f},
    };
    for (const Case& c : cases)
    {
        FXRingType* type = Type([&](FXRingType& t) { t.m_followTerrain = c.follow; });
        FXRingObj* ring = Make(type, {c.x, 7.0f, 0.0f});
        // After one second the default radius is 1, so the corners are apart from the centre when
        // their heights are compared.
        ring->Update(1.0f, false);
        FXRingQuad quad;
        // The mode is a char and is widened to int so that a failure prints its number.
        ASSERT_EQ(Quad(*ring, quad), c.drawn) << int{c.follow} << " at " << c.x;
        if (c.drawn)
        {
            EXPECT_NEAR(quad.centre.y, c.y, 1e-5f);
            // An unturned ring lies flat: all four corners at the centre's height.
            for (const Math::Vector3f& corner : quad.corners) EXPECT_NEAR(corner.y, c.y, 1e-5f);
        }
        delete ring;
    }
}

TEST_F(FXRingTest, QuadCornersAndLitNormals)
{
    // A constant radius gives the quad its full size at age 0, where the default curve would still
    // be at 0, so no Update is needed.
    FXRingType* type = Type([](FXRingType& t) { t.m_radius.SetDefault(2.0f, 2.0f); });
    FXRingObj* ring = Make(type, {1.0f, 0.0f, 1.0f});
    FXRingQuad quad;
    ASSERT_TRUE(Quad(*ring, quad));
    EXPECT_TRUE(quad.lit);
    EXPECT_FLOAT_EQ(quad.size, 2.0f);
    // The centre (1, 0, 1) less and plus the radius 2 gives -1 and 3 on both axes. The order
    // matters to the loop below: z changes first, then x.
    const Math::Vector3f expected[] = {{-1, 0, -1}, {-1, 0, 3}, {3, 0, -1}, {3, 0, 3}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(quad.corners[i].x, expected[i].x, 1e-5f);
        EXPECT_NEAR(quad.corners[i].z, expected[i].z, 1e-5f);
        EXPECT_NEAR(Math::Length(quad.normals[i]), 1.0f, 1e-4f);
    }
    delete ring;
}

// A ring told to stop: a looping one finishes at its next update, another runs its life out.
TEST_F(FXRingTest, StoppingFinishesOnlyLoopingRings)
{
    for (const bool loop : {true, false})
    {
        FXRingType* type = Type([&](FXRingType& t) { t.m_loop = loop; });
        FXRingObj* ring = Make(type);
        ring->MarkStopped();
        // A step of 0.1 is far short of the default life of 5, so only the stop can finish the
        // ring here.
        ring->Update(0.1f, false);
        EXPECT_EQ(ring->m_finished, loop);
        delete ring;
    }
}

// A ring that spawns itself stops spawning at the depth bound instead of recursing.
TEST_F(FXRingTest, SelfSpawningRingIsBounded)
{
    FXRingType* type = Type([](FXRingType&) {});
    type->m_spawned = type;
    FXRingObj* ring = Make(type);
    int depth = 0;
    // Follows the first child down from the root and counts the links, so the root itself is not
    // in the number.
    for (FXObject* at = ring; at->m_firstChild != nullptr; at = at->m_firstChild) ++depth;
    EXPECT_EQ(depth, 8);
    // The type counts itself and the eight levels below it, in line with the objects just counted.
    EXPECT_EQ(type->CountTypes(), 9);
    delete ring;
    // The type must not keep pointing at itself when TearDown releases it.
    type->m_spawned = nullptr;
}

TEST_F(FXRingTest, BinaryFormKeepsTheFields)
{
    FXRingType* type = Type(
        [](FXRingType& t)
        {
            t.m_followTerrain = FXRingType::kFollowLand;
            t.m_billboard = true;
            t.m_startAngleZ = 45.0f;
            t.m_useStartAngleZ = true;
            t.m_radius.SetDefault(1.0f, 3.0f);
        });
    fs::RamStream out;
    ASSERT_TRUE(out.Open(1024));
    std::string error;
    ASSERT_TRUE(fx::WriteBinaryEffect(out, type, &error)) << error;
    fs::RamStream in;
    // Reads from the buffer of the first stream, which is still open here.
    ASSERT_TRUE(in.Attach(out.GetBuffer(), out.GetBufferLength()));
    FXPtr<FXBase> read = fx::ReadBinaryEffect(in, "ring");
    auto* copy = dynamic_cast<FXRingType*>(read.Get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_followTerrain, FXRingType::kFollowLand);
    EXPECT_TRUE(copy->m_billboard);
    EXPECT_EQ(copy->m_startAngleZ, 45.0f);
    EXPECT_TRUE(copy->m_useStartAngleZ);
    // The curve runs from 1 to 3, and its end is read to show that more than the start value came
    // through.
    EXPECT_EQ(copy->m_radius.Evaluate(1.0f), 3.0f);
    // The test did not set this one: a field left alone must come back true as well.
    EXPECT_TRUE(copy->m_inheritScale);
}
}  // namespace

namespace
{
// Over the renderer without a device: an unlit ring is four vertices and two triangles, a lit
// one five vertices and four triangles; a disabled type draws nothing.
TEST_F(FXRingTest, RendersItsQuadIntoTheBatch)
{
    FXBatchRenderer renderer;
    ASSERT_TRUE(renderer.IsEnabled());
    FXBatchRenderer::SetInstance(&renderer);
    struct Case
    {
        char lighting;
        bool enabled;
        int32_t vertices;
        int32_t triangles;
    };
    // The last row asks for lighting on a disabled type, so its zeros can only come from the type
    // being disabled.
    for (const Case c : {Case{FXRingType::kLightingNone, true, 4, 2},
                         Case{FXRingType::kLightingDefault, true, 5, 4},
                         Case{FXRingType::kLightingDefault, false, 0, 0}})
    {
        FXRingType* type = Type([&](FXRingType& t) { t.m_lighting = c.lighting; });
        type->SetEnabled(c.enabled);
        // Done after the settings and the enabled state are final, and before an object is made
        // from the type.
        type->Prepare();
        FXRingObj* ring = Make(type);
        ring->Update(1.0f, false);
        // Starts the counts afresh, so that the disabled case can expect 0 after the lit ring
        // before it.
        renderer.BeginFrame();
        FXRenderContext context;
        ring->Render(context);
        EXPECT_EQ(renderer.GetVertexCount(), c.vertices);
        // Vertices are counted while the batch is open; the triangle count is read once End has
        // closed it.
        renderer.End();
        EXPECT_EQ(renderer.GetTriangles(), c.triangles);
        EXPECT_EQ(renderer.GetDisplayed(), c.enabled ? 1 : 0);
        delete ring;
    }
    // The renderer is a local, so the shared pointer has to be cleared before it is destroyed.
    FXBatchRenderer::SetInstance(nullptr);
}
}  // namespace

namespace
{
// A start angle used as given, none where the spin starts at zero, a random one otherwise.
TEST_F(FXRingTest, StartAnglesFollowTheFlagsAndTheSpin)
{
    FXRingType* given = Type(
        [](FXRingType& t)
        {
            t.m_useStartAngleZ = true;
            t.m_startAngleZ = 90.0f;
            // A spin that does not start at zero would call for a random angle, so this shows that
            // the given angle wins. The angle is set in degrees and read in radians: 90 becomes
            // 1.5707963.
            t.m_spinZ.SetDefault(1.0f, 1.0f);
        });
    FXRingObj* ring = Make(given);
    EXPECT_NEAR(ring->GetAngles()[2], 1.5707963f, 1e-5f);
    delete ring;

    // Only the start of the curve decides: it begins at 0 and later reaches 2, and there is still
    // no random angle.
    FXRingType* still = Type([](FXRingType& t) { t.m_spinZ.SetDefault(0.0f, 2.0f); });
    ring = Make(still);
    EXPECT_EQ(ring->GetAngles()[2], 0.0f);
    delete ring;

    FXRingType* spinning = Type([](FXRingType& t) { t.m_spinZ.SetDefault(1.0f, 1.0f); });
    float lowest = 10.0f;
    float highest = -1.0f;
    for (int i = 0; i < 50; ++i)
    {
        ring = Make(spinning);
        lowest = std::min(lowest, ring->GetAngles()[2]);
        highest = std::max(highest, ring->GetAngles()[2]);
        delete ring;
    }
    EXPECT_GE(lowest, 0.0f);
    EXPECT_LE(highest, 6.2831855f);
    // Random angles lie between 0 and a full turn. Fifty of them should spread over more than 3
    // radians; a constant angle would give a spread of 0.
    EXPECT_GT(highest - lowest, 3.0f);
}

// "SpinRandom" with no spin epsilon: each axis spins at the curve's speed one way or the other.
TEST_F(FXRingTest, RandomSpinPicksADirectionPerAxis)
{
    // Without an epsilon the speed itself does not vary, so each multiplier is exactly 1 or -1.
    FXRingType* type = Type([](FXRingType& t) { t.m_spinRandom = true; });
    int negative = 0;
    for (int i = 0; i < 40; ++i)
    {
        FXRingObj* ring = Make(type);
        for (const float multiplier : ring->GetSpinMultipliers())
        {
            EXPECT_EQ(std::fabs(multiplier), 1.0f);
            negative += multiplier < 0.0f ? 1 : 0;
        }
        delete ring;
    }
    // Forty rings with three axes give 120 multipliers, about 60 of them negative if both
    // directions are equally likely. The wide bounds allow for chance but catch a fixed direction.
    EXPECT_GT(negative, 20);
    EXPECT_LT(negative, 100);
}

// A billboard faces the camera whatever "SpinX" and "SpinY" say: with the camera basis of the
// identity view its corners stay in the plane through the centre across the view.
TEST_F(FXRingTest, BillboardTurnsOnlyAboutTheViewAxis)
{
    FXRingType* type = Type(
        [](FXRingType& t)
        {
            t.m_billboard = true;
            t.m_radius.SetDefault(1.0f, 1.0f);
            t.m_spinX.SetDefault(3.0f, 3.0f);
            t.m_spinY.SetDefault(3.0f, 3.0f);
            // Asking for given start angles on X and Y keeps random ones out, so the turn seen
            // below comes from the spin.
            t.m_useStartAngleX = true;
            t.m_useStartAngleY = true;
        });
    FXRingObj* ring = Make(type, {0.0f, 0.0f, 5.0f});
    ring->Update(0.5f, false);
    // Makes sure the ring really turned about X; otherwise the flat corners below would prove
    // nothing.
    EXPECT_NE(ring->GetAngles()[0], 0.0f);
    Math::Matrix43f cameraRows;
    // An unturned ring spreads along its own X and Z. These rows send X to X and Z to Y, so it
    // stands upright across the view and its corners keep the centre's z of 5.
    cameraRows.SetRow(0, {1.0f, 0.0f, 0.0f});
    cameraRows.SetRow(1, {0.0f, 0.0f, -1.0f});
    cameraRows.SetRow(2, {0.0f, 1.0f, 0.0f});
    cameraRows.SetRow(3, {0.0f, 0.0f, 0.0f});
    FXRingQuad quad;
    ASSERT_TRUE(ring->BuildQuad({0.0f, 0.0f, 0.0f}, cameraRows, 0.1f, quad));
    for (const Math::Vector3f& corner : quad.corners) EXPECT_NEAR(corner.z, 5.0f, 1e-5f);
    delete ring;
}

// Streams of version 2 and later are read with every member, older ones without the start
// angles.
TEST_F(FXRingTest, OlderStreamsLackTheStartAngles)
{
    const Reflect::FieldListTable& lists = FXRingType::FieldLists();
    const Reflect::FieldList* newest = lists.FieldListForVersion(4);
    ASSERT_NE(newest, nullptr);
    // Versions 2 and 4 share one list and 0 and 1 the other, so the change lies between 1 and 2.
    EXPECT_EQ(lists.FieldListForVersion(2), newest);
    const Reflect::FieldList* older = lists.FieldListForVersion(1);
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(lists.FieldListForVersion(0), older);
    // Six more fields fit an angle and its use flag for each of the three axes.
    EXPECT_EQ(newest->GetCount(), older->GetCount() + 6);
    const auto has = [](const Reflect::FieldList& list, const char* name)
    {
        for (size_t i = 0; i < list.GetCount(); ++i)
            if (list.Get(i).GetName() == name)
                return true;
        return false;
    };
    EXPECT_TRUE(has(*newest, "UseStartAngleZ"));
    EXPECT_FALSE(has(*older, "StartAngleX"));
    EXPECT_TRUE(has(*older, "AnimationRate"));
}
}  // namespace
