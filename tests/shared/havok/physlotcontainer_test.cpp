// Slot containers keyed by blueprint slot handles, and the entity base's own operations.

#include "shared/havok/physlotcontainer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/math/rotation.h"
#include "shared/havok/havokblueprintnodes.h"
#include "shared/havok/phyblueprint.h"
#include "shared/havok/phyentity.h"

namespace
{
using Container = Phy::SlotContainer<int>;

// Follows one slot through being filled, refused, freed and filled again.
TEST(PhySlotContainerTest, AnOccupiedSlotRefusesAndAFreedSlotTakesTheNewItem)
{
    // The value gives the number of slots, and the address tells which numbering a handle belongs
    // to. The container keeps that address, so the counter has to outlive it.
    const int32_t counter = 3;
    Container slots;
    slots.SetUpSparse(&counter);
    ASSERT_TRUE(slots.IsValid());
    const Phy::SlotHandle one{1, &counter};

    EXPECT_TRUE(slots.Insert(10, one));
    // A refused insert must leave the first item in place; the lookup below still finds 10.
    EXPECT_FALSE(slots.Insert(11, one));
    int found = 0;
    ASSERT_TRUE(slots.Find(one, found));
    EXPECT_EQ(found, 10);
    EXPECT_EQ(slots.GetItems().size(), 1u);

    int removed = 0;
    ASSERT_TRUE(slots.Remove(one, removed));
    EXPECT_EQ(removed, 10);
    EXPECT_FALSE(slots.Find(one, found));
    EXPECT_FALSE(slots.Remove(one, removed));
    EXPECT_TRUE(slots.Insert(12, one));
    ASSERT_TRUE(slots.Find(one, found));
    EXPECT_EQ(found, 12);
}

// Items are kept packed, so removing one moves the last item into the gap, and both directions of
// the mapping have to be updated with it.
TEST(PhySlotContainerTest, RemovingTheFirstOfThreeMovesTheLastIntoItsPlace)
{
    const int32_t counter = 3;
    Container slots;
    slots.SetUpSparse(&counter);
    for (int32_t slot = 0; slot < 3; ++slot)
    {
        ASSERT_TRUE(slots.Insert(100 + slot, {slot, &counter}));
    }
    int removed = 0;
    ASSERT_TRUE(slots.Remove({0, &counter}, removed));
    EXPECT_EQ(removed, 100);
    ASSERT_EQ(slots.GetItems().size(), 2u);
    // The items 100, 101, 102 become 102, 101. Item 0 now belongs to slot 2, and slot 2 has to
    // point back to item 0.
    EXPECT_EQ(slots.GetItems()[0], 102);
    EXPECT_EQ(slots.GetItemToSlot()[0], 2);
    EXPECT_EQ(slots.Locate({2, &counter}).item, 0);
    int found = 0;
    ASSERT_TRUE(slots.Find({2, &counter}, found));
    EXPECT_EQ(found, 102);
    ASSERT_TRUE(slots.Find({1, &counter}, found));
    EXPECT_EQ(found, 101);

    // Clearing drops the items but keeps the slot count and the counter, so the container takes
    // new items without another set-up.
    slots.Clear();
    EXPECT_TRUE(slots.GetItems().empty());
    EXPECT_EQ(slots.GetSlotCount(), 3u);
    EXPECT_EQ(slots.GetCounter(), &counter);
    EXPECT_TRUE(slots.Insert(7, {0, &counter}));
}

TEST(PhySlotContainerTest, HandlesOfAnotherNumberingOrOutOfRangeAreRefused)
{
    const int32_t counter = 2;
    // Holds the same value as the first counter on purpose. Only the address differs, so a
    // container that compared values would wrongly accept the last case.
    const int32_t other = 2;
    Container slots;
    slots.SetUpSparse(&counter);
    struct Case
    {
        const char* what;
        Phy::SlotHandle handle;
    };
    const Case cases[] = {
        {"no counter", {0, nullptr}},          {"no index", {-1, &counter}},
        {"index at the count", {2, &counter}}, {"negative index", {-5, &counter}},
        {"another counter", {0, &other}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(slots.IsUsable(c.handle));
        EXPECT_FALSE(slots.Insert(1, c.handle));
        // A slot of -1 is how Locate reports a handle it cannot use.
        EXPECT_EQ(slots.Locate(c.handle).slot, -1);
    }
    EXPECT_TRUE(slots.GetItems().empty());
}

TEST(PhySlotContainerTest, ASetUpWithoutAUsableCounterStaysEmptyAndInvalid)
{
    // A negative counter stands for a numbering that is not there yet, and is treated like a null
    // one.
    const int32_t unset = -1;
    // The cast gives both entries of the list the same pointer type, which the deduction of its
    // element type needs.
    for (const int32_t* counter : {static_cast<const int32_t*>(nullptr), &unset})
    {
        Container slots;
        slots.SetUpSparse(counter);
        EXPECT_FALSE(slots.IsValid());
        EXPECT_EQ(slots.GetSlotCount(), 0u);
        EXPECT_FALSE(slots.Insert(1, {0, counter}));
        // A dense set-up must fail in the same way and not leave copies of the prototype behind.
        slots.SetUpDense(counter, 5);
        EXPECT_FALSE(slots.IsValid());
        EXPECT_TRUE(slots.GetItems().empty());
    }
}

// With a counter of 4 the container starts full, and item i sits in slot i in both directions of
// the mapping.
TEST(PhySlotContainerTest, ADenseSetUpPutsOneCopyOfThePrototypeInEverySlot)
{
    const int32_t counter = 4;
    Container slots;
    slots.SetUpDense(&counter, 9);
    ASSERT_TRUE(slots.IsValid());
    ASSERT_EQ(slots.GetItems().size(), 4u);
    for (int32_t slot = 0; slot < 4; ++slot)
    {
        EXPECT_EQ(slots.Locate({slot, &counter}).item, slot);
        EXPECT_EQ(slots.GetItemToSlot()[static_cast<size_t>(slot)], slot);
        EXPECT_EQ(slots.GetItems()[static_cast<size_t>(slot)], 9);
    }
    // Each slot is already taken, so an insert fails here even with a good handle.
    EXPECT_FALSE(slots.Insert(1, {0, &counter}));
}

// Adding a body gives the blueprint a new counter address. Handles fetched afterwards no longer
// fit containers set up earlier, so such containers have to be set up again once the blueprint is
// complete.
TEST(PhySlotContainerTest, AContainerSetUpBeforeTheBlueprintRenumberedRefusesTheNewHandles)
{
    Phy::PhyBluePrint blueprint;
    auto& serializer = Havok::NodeSerializer::Instance();
    ASSERT_TRUE(
        blueprint.AddRigidBody("slot_first", new Havok::HavokRigidBodyNode(&serializer, nullptr)));
    Phy::SlotContainer<int> entities;
    entities.SetUpSparse(blueprint.GetSlotCounter());
    // Fetched while the blueprint holds one body, so it carries the same counter as the container
    // above.
    const Phy::SlotHandle before =
        blueprint.FindRigidBody(Dictionary::Instance().GetKey("slot_first"))->GetSlot();
    EXPECT_TRUE(entities.IsUsable(before));

    ASSERT_TRUE(
        blueprint.AddRigidBody("slot_second", new Havok::HavokRigidBodyNode(&serializer, nullptr)));
    const Phy::SlotHandle after =
        blueprint.FindRigidBody(Dictionary::Instance().GetKey("slot_first"))->GetSlot();
    // Compares the two addresses only; the counters behind them are not read.
    EXPECT_NE(after.counter, before.counter);
    EXPECT_FALSE(entities.Insert(1, after));
    // The blueprint's own container follows the new numbering and accepts the handle that the
    // older container refuses.
    EXPECT_TRUE(blueprint.GetDependencies().IsUsable(after));
}

// An entity whose kit operations do nothing, but count the keyframe requests.
class StillEntity : public Phy::Entity
{
public:
    using Phy::Entity::Entity;
    float GetMass() const override { return 1.0f; }
    void GetTransform(Math::Matrix43f& out) const override { out = {}; }
    void GetCenterOfMass(Math::Vector3f& out) const override { out = {}; }
    void GetLinearVelocity(Math::Vector3f& out) const override { out = {}; }
    void GetAngularVelocity(Math::Vector3f& out) const override { out = {}; }
    void SetLinearVelocity(const Math::Vector3f&) override {}
    void SetAngularVelocity(const Math::Vector3f&) override {}
    bool IsInWorld() const override { return false; }
    void SetRotationAndPosition(const Math::Quaternionf&, const Math::Vector3f&) override {}
    void SetTransform(const Math::Matrix43f&) override {}
    void ApplyPointImpulse(const Math::Vector3f&, const Math::Vector3f&, bool) override {}
    void ApplyLinearImpulse(const Math::Vector3f&) override {}
    void ApplyAngularImpulse(const Math::Vector3f&) override {}
    void Stop() override {}
    // Records the call, so that a test can see that SetKeyframeTarget passes its time step on and
    // does so once.
    void ApplyKeyframe(float dt) override
    {
        lastDt = dt;
        ++keyframes;
    }
    void CancelDeactivationRequest(bool) override {}

    float lastDt = 0.0f;
    int keyframes = 0;
};

// The node and the group are given to the constructor; the rest must start at its defaults, with
// no instance, no flags and a default target rotation.
TEST(PhyEntityTest, StartsDynamicAtTheOriginWithTheCreatorsGroupAndOwner)
{
    Havok::HavokRigidBodyNode node(&Havok::NodeSerializer::Instance(), nullptr);
    const Dictionary::Key group = Dictionary::Instance().GetKey("entity_group");
    StillEntity entity(&node, group);
    EXPECT_EQ(entity.GetMotionMode(), Phy::kMotionDynamic);
    EXPECT_EQ(entity.GetCollisionGroup(), group);
    EXPECT_EQ(entity.GetOwner(), &node);
    EXPECT_EQ(entity.GetInstance(), nullptr);
    EXPECT_EQ(entity.GetFlags(), 0);
    EXPECT_EQ(entity.GetTargetRotation(), Math::Quaternionf{});
}

TEST(PhyEntityTest, SetOwnerStoresANullNodeAndAnswersFalse)
{
    Havok::HavokRigidBodyNode node(&Havok::NodeSerializer::Instance(), nullptr);
    StillEntity entity(&node, Dictionary::Key::INVALID);
    // The answer tells whether the new owner is a node, not whether the call took effect: null is
    // stored all the same, and the old owner is gone.
    EXPECT_FALSE(entity.SetOwner(nullptr));
    EXPECT_EQ(entity.GetOwner(), nullptr);
    EXPECT_TRUE(entity.SetOwner(&node));
    EXPECT_EQ(entity.GetOwner(), &node);
}

// The entity needs no owner for this, so it is created with a null node.
TEST(PhyEntityTest, AKeyframeTargetTakesTheTranslationAndTheNormalisedRotation)
{
    StillEntity entity(nullptr, Dictionary::Key::INVALID);
    // A quarter turn about y.
    Math::Matrix43f target;
    target.Set33(Math::Matrix33FromAxisAngle({0.0f, 1.0f, 0.0f}, 1.5707964f));
    // Row 3 holds the translation, below the three rows of the rotation.
    target.SetRow(3, {1.0f, 2.0f, 3.0f});
    entity.SetKeyframeTarget(target, 0.05f);
    EXPECT_EQ(entity.keyframes, 1);
    EXPECT_FLOAT_EQ(entity.lastDt, 0.05f);
    EXPECT_EQ(entity.GetTargetPosition(), (Math::Vector3f{1.0f, 2.0f, 3.0f}));
    const Math::Quaternionf& q = entity.GetTargetRotation();
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    // A quarter turn has a half angle of 45 degrees, so y and w are both sqrt(0.5), about 0.7071.
    // The signs are dropped because q and -q describe the same rotation.
    EXPECT_NEAR(std::fabs(q.y), std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(std::fabs(q.w), std::sqrt(0.5f), 1e-4f);
}
}  // namespace
