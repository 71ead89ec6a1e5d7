// Explosion impulses: the falloff of the sphere, the blend of the box, and what the step gives
// to entities and to kit bodies without one, over the real world.

#include "shared/havok/physics/forceimpulse.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "physicsfixture.h"

namespace
{
Phy::PhantomOverlap At(const Math::Vector3f& offset, float distance,
                       const Math::Vector3f& direction)
{
    Phy::PhantomOverlap overlap;
    overlap.offset = offset;
    overlap.distance = distance;
    overlap.direction = direction;
    return overlap;
}

TEST(ForceImpulseTest, SphereFallsOffFromTheCentreToTheClampedEdge)
{
    struct Case
    {
        float radius;
        float distance;
        float expected;  // strength along +x
    };
    // inner 100, outer 10; the radius 20 falls off over 15; beyond it the outer magnitude.
    const Case cases[] = {
        {20.0f, 0.0f, 100.0f}, {20.0f, 7.5f, 55.0f}, {20.0f, 15.0f, 10.0f},
        {20.0f, 18.0f, 10.0f}, {4.0f, 2.0f, 55.0f},  {4.0f, 4.0f, 10.0f},
    };
    for (const Case& c : cases)
    {
        const Phy::SphereImpulse impulse({0.0f, 0.0f, 0.0f}, c.radius, 100.0f, 10.0f);
        Math::Vector3f out;
        impulse.ComputeImpulse(At({c.distance, 0.0f, 0.0f}, c.distance, {1.0f, 0.0f, 0.0f}), out);
        EXPECT_FLOAT_EQ(out.x, c.expected) << c.radius << " " << c.distance;
        EXPECT_EQ(out.y, 0.0f);
    }
    EXPECT_EQ(Phy::SphereImpulse({}, 20.0f, 1.0f, 1.0f).falloffRadius, 15.0f);
    EXPECT_EQ(Phy::SphereImpulse({}, 0.0f, 1.0f, 1.0f).falloffRadius,
              Phy::SphereImpulse::kMinFalloffRadius);
}

TEST(ForceImpulseTest, BoxBlendsFromTheStartImpulseToTheEndImpulse)
{
    const Math::Vector3f start{1.0f, 2.0f, 3.0f};
    const Math::Vector3f end{5.0f, -2.0f, 7.0f};
    const Phy::AabbImpulse impulse(end, {0.0f, 0.0f, 0.0f}, {4.0f, 2.0f, 0.0f}, start);
    EXPECT_EQ(impulse.centre, (Math::Vector3f{2.0f, 1.0f, 0.0f}));
    struct Case
    {
        Math::Vector3f offset;
        Math::Vector3f expected;
    };
    const Case cases[] = {
        {{-2.0f, -1.0f, 0.0f}, {1.0f, 2.0f, 5.0f}},  // minimum corner (z flat: the middle)
        {{2.0f, 1.0f, 0.0f}, {5.0f, -2.0f, 5.0f}},   // maximum corner
        {{0.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 5.0f}},    // middle
    };
    for (const Case& c : cases)
    {
        Math::Vector3f out;
        impulse.ComputeImpulse(At(c.offset, 0.0f, {}), out);
        EXPECT_FLOAT_EQ(out.x, c.expected.x);
        EXPECT_FLOAT_EQ(out.y, c.expected.y);
        EXPECT_FLOAT_EQ(out.z, c.expected.z);
    }
}

// A phantom implementation that reports fixed overlaps and records the kit impulses.
class FakeImp : public Phy::PhantomImp
{
public:
    void Query(std::vector<Phy::PhantomOverlap>& out) const override { out = overlaps; }
    void ApplyKitImpulse(const void* other, const Math::Vector3f& impulse,
                         const Math::Vector3f&) const override
    {
        applied.push_back({other, impulse});
    }
    std::vector<Phy::PhantomOverlap> overlaps;
    mutable std::vector<std::pair<const void*, Math::Vector3f>> applied;
};

TEST(ForceImpulseTest, AKitBodyWithoutAnEntityGetsTheTurnedImpulse)
{
    Phy::AabbImpulse impulse({1.0f, 2.0f, 3.0f}, {-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f},
                             {1.0f, 2.0f, 3.0f});
    FakeImp imp;
    const int body = 0;
    imp.overlaps = {At({0.5f, 0.0f, 0.0f}, 0.5f, {1.0f, 0.0f, 0.0f})};
    imp.overlaps[0].other = &body;
    impulse.imp = &imp;
    EXPECT_FALSE(impulse.Step());
    ASSERT_EQ(imp.applied.size(), 1u);
    EXPECT_EQ(imp.applied[0].first, &body);
    EXPECT_EQ(imp.applied[0].second, (Math::Vector3f{-10.0f, 20.0f, -30.0f}));
    EXPECT_FALSE(impulse.active);
    impulse.imp = nullptr;
}

// In the world: a box inside the sphere is pushed away from the centre for one update only; a
// box outside it is not touched.
TEST(ForceImpulseTest, APushLastsOneUpdateAndReachesOnlyTheBodiesInside)
{
    auto world = physicstest::MakeWorld();
    world->SetMaxPhantoms(4);
    auto near = physicstest::BoxNode(1.0f);
    auto far = physicstest::BoxNode(1.0f);
    std::vector<Phy::Entity*> entities;
    Math::Matrix43f at;
    at.SetRow(3, {2.0f, 50.0f, 0.0f});
    world->CreateEntities({{near.get()}}, at, true, entities);
    at.SetRow(3, {40.0f, 50.0f, 0.0f});
    world->CreateEntities({{far.get()}}, at, true, entities);
    ASSERT_EQ(entities.size(), 2u);
    world->FlushPendingChanges();

    world->AddOwnedPhantom(std::make_shared<Phy::SphereImpulse>(Math::Vector3f{0.0f, 50.0f, 0.0f},
                                                                5.0f, 10.0f, 10.0f));
    world->Update(0.05f);
    Math::Vector3f nearVelocity;
    Math::Vector3f farVelocity;
    entities[0]->GetLinearVelocity(nearVelocity);
    entities[1]->GetLinearVelocity(farVelocity);
    EXPECT_GT(nearVelocity.x, 5.0f);
    EXPECT_EQ(farVelocity.x, 0.0f);
    EXPECT_TRUE(world->GetPhantoms().empty());
    world->DestroyEntities(entities);
}
}  // namespace
