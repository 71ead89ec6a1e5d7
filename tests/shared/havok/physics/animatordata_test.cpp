// Instances of the sample blueprints: their look-ups, whether two entities share a blueprint
// and whom a collision is told to.

#include "shared/havok/physics/animatordata.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/util/resource/warehouse.h"
#include "physicsfixture.h"
#include "shared/havok/havokphyblueprint.h"
#include "shared/havok/physics/terrainshapes.h"

namespace
{
using physicstest::At;
using physicstest::MakeWorld;
using Counts = Phy::World::EntityCounts;

// Runs instances of two shipped blueprints against a real world. The fixture reads both files into
// one warehouse, and each test makes instances through NewInstance, fills them with InstantiateRig
// where it needs bodies, and then asks them for entities, constraints or the receiver of a
// collision. Bodies that belong to an instance leave the world in TearDown, while the loose boxes
// gathered in m_free are destroyed in the fixture's destructor. A test that links boxes to
// instances or adds constraints by hand undoes that itself before it ends.
Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// The sample crate and soldier, read from the shipped files into one warehouse.
class SampleInstanceTest : public ::testing::Test
{
protected:
    // A failed ASSERT here skips the test body but not TearDown, which then loops over an empty
    // m_instances.
    void SetUp() override
    {
        // The shipped files are found from this environment variable, so the tests fail at once
        // when it is not set.
        const char* source = std::getenv("AFL2_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        const std::string data = std::string(source) + "/data/GameAssets/Data/";
        m_crate = Load(data + "art/props/crate_physics.phyb");
        m_soldier = Load(data + "art/troops/soldier_physics.phyb");
        ASSERT_TRUE(m_crate.IsValid());
        ASSERT_TRUE(m_soldier.IsValid());
        // The floor lies at y = -0.5. The flag goes on the entity that the world returns after the
        // replacement, so these two calls must stay in this order.
        m_world->ReplaceTerrainEntity(
            m_world->CreateTerrainEntity(Phy::FloorTerrainInitImp(-0.5f)));
        m_world->GetTerrainEntity()->SetFlags(Phy::kEntityTerrain);
    }
    void TearDown() override
    {
        for (auto& instance : m_instances)
        {
            // The instances themselves live on in m_instances until the fixture is destroyed; only
            // their bodies are taken from the world here.
            m_world->RemoveAllInstanceBodies(*instance);
        }
    }

    // Reads the whole file into memory and registers the blueprint under its concrete type info. A
    // missing file and an empty one both give no bytes, and so a default reference, which the
    // IsValid asserts in SetUp are there to catch.
    Inv::RefBase Load(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        if (bytes.empty())
        {
            return {};
        }
        // The raw pointer is handed to the warehouse below and is not deleted here.
        auto* blueprint = new Havok::HavokPhyBluePrint();
        blueprint->LoadFromMemory(path.c_str(), bytes.data(), bytes.size());
        return Inv::RefBase(
            m_warehouse.AddResource(blueprint, Havok::HavokPhyBluePrintTypeInfo::Instance()));
    }
    Phy::AnimatorData& NewInstance(const Inv::RefBase& blueprint, intptr_t userValue,
                                   Phy::AnimatorData::CollisionCallback callback = nullptr)
    {
        // Each instance has its own allocation, so a reference returned earlier stays valid when
        // the vector grows.
        m_instances.push_back(
            std::make_unique<Phy::AnimatorData>(blueprint, userValue, std::move(callback)));
        return *m_instances.back();
    }
    // One healthy crate in a new instance at the place.
    Phy::Entity* NewCrate(intptr_t userValue, Phy::AnimatorData::CollisionCallback callback,
                          const Math::Vector3f& at)
    {
        // A new instance for each crate means that item 0 below is the body of this crate and not
        // of an earlier one. Null is returned when the rig made no body.
        Phy::AnimatorData& instance = NewInstance(m_crate, userValue, std::move(callback));
        m_world->InstantiateRig(Key("healthy"), m_crate, At(at), instance);
        return instance.GetEntities().GetItems().empty() ? nullptr
                                                         : instance.GetEntities().GetItems()[0];
    }
    Phy::Entity* FreeBox(const Math::Vector3f& at)
    {
        // A list for this call alone, so that made[0] is the new box; m_free gathers the boxes of
        // all calls for the destructor.
        std::vector<Phy::Entity*> made;
        m_world->CreateEntities({{m_box.get()}}, At(at), true, made);
        m_free.insert(m_free.end(), made.begin(), made.end());
        return made.empty() ? nullptr : made[0];
    }

    // Members are destroyed in reverse order, which this sequence relies on: the instances go
    // before the world, the world before the box node, and the references before the warehouse
    // that holds their blueprints.
    Inv::Warehouse m_warehouse;
    Inv::RefBase m_crate;
    Inv::RefBase m_soldier;
    std::shared_ptr<Phy::RigidBodyNode> m_box = physicstest::BoxNode(1.0f);
    std::unique_ptr<Havok::WorldImp> m_world = MakeWorld();
    std::vector<std::unique_ptr<Phy::AnimatorData>> m_instances;
    std::vector<Phy::Entity*> m_free;

public:
    // The body of the destructor runs after TearDown and before the members are destroyed, so the
    // instances' bodies are already gone while the world can still destroy the loose boxes.
    ~SampleInstanceTest() override
    {
        if (m_world != nullptr)
        {
            m_world->DestroyEntities(m_free);
        }
    }
};

TEST_F(SampleInstanceTest, TheSoldiersHealthyRigIsOneKeyframedBodyMadeOnce)
{
    Phy::AnimatorData& soldier = NewInstance(m_soldier, 3);
    const auto* blueprint = dynamic_cast<const Phy::PhyBluePrint*>(m_soldier.GetResourceData());
    ASSERT_NE(blueprint, nullptr);
    // Both sides are pointers, so this compares addresses: the container is tied to the counter of
    // this very blueprint, not to one of equal value.
    EXPECT_EQ(soldier.GetEntities().GetCounter(), blueprint->GetSlotCounter());
    // The pair fits the number of bodies before and after the call: 0 and 1 when the rig is first
    // made, then 1 and 1 when the body is already there.
    EXPECT_EQ(m_world->InstantiateRig(Key("healthy"), m_soldier, At({}), soldier), Counts(0u, 1u));
    Phy::Entity* body = soldier.FindEntityForNode(blueprint->FindRigidBody(Key("KFRB_soldier")));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetMotionMode(), Phy::kMotionKeyframed);
    EXPECT_EQ(m_world->InstantiateRig(Key("healthy"), m_soldier, At({}), soldier), Counts(1u, 1u));
    // The ragdoll system's rig selects nothing.
    EXPECT_EQ(m_world->InstantiateRig(Key("ragdoll"), m_soldier, At({}), soldier), Counts(1u, 1u));
    EXPECT_EQ(soldier.GetEntityCount(), 1u);
}

TEST_F(SampleInstanceTest, LookUpsRefuseWhatIsNotTheInstances)
{
    Phy::AnimatorData& crate = NewInstance(m_crate, 1);
    Phy::AnimatorData& soldier = NewInstance(m_soldier, 2);
    // A crate of the same blueprint in another instance, at the same place. The same node must
    // lead each instance to its own body, so this one has to differ from what the look-up in crate
    // gives.
    Phy::Entity* box = NewCrate(4, nullptr, {});
    m_world->InstantiateRig(Key("healthy"), m_crate, At({}), crate);
    const auto* blueprint = dynamic_cast<const Phy::PhyBluePrint*>(m_crate.GetResourceData());
    const Phy::RigidBodyNode* node = blueprint->FindRigidBody(Key("crate"));
    EXPECT_NE(crate.FindEntityForNode(node), nullptr);
    EXPECT_NE(crate.FindEntityForNode(node), box);
    EXPECT_EQ(crate.FindEntityForNode(nullptr), nullptr);
    // A node of another blueprint's numbering is not usable with the container.
    EXPECT_EQ(soldier.FindEntityForNode(node), nullptr);
    EXPECT_TRUE(crate.HoldsEntity(crate.FindEntityForNode(node)));
    EXPECT_FALSE(crate.HoldsEntity(box));
    EXPECT_FALSE(crate.HoldsEntity(nullptr));
    // The list takes each constraint once; nothing is found without a node.
    EXPECT_FALSE(crate.AddConstraintOnce(nullptr));
    // Not found is reported as the size of the list. The null constraint was refused above, so the
    // list is still empty and the answer is 0.
    EXPECT_EQ(crate.FindConstraintBetween(nullptr, box, box), crate.GetConstraints().size());
}

TEST_F(SampleInstanceTest, ConstraintsAreFoundByTheirNodesNameBetweenTheirEntitiesEitherWay)
{
    Phy::Entity* a = FreeBox({0.0f, 5.0f, 0.0f});
    Phy::Entity* b = FreeBox({2.0f, 5.0f, 0.0f});
    Phy::Entity* c = FreeBox({4.0f, 5.0f, 0.0f});
    auto ball = physicstest::JointNode(Phy::ConstraintKind::Ball);
    auto hinge = physicstest::JointNode(Phy::ConstraintKind::Hinge);
    auto namesake = physicstest::JointNode(Phy::ConstraintKind::Ball);
    ball->SetName(Key("adt_ball"), "adt_ball");
    namesake->SetName(Key("adt_ball"), "adt_ball");
    hinge->SetName(Key("adt_hinge"), "adt_hinge");
    std::vector<Phy::Constraint*> made;
    // Index 0 joins a to b and index 1 joins b to c, both made from one node.
    m_world->CreateConstraints({{ball.get(), a, b}, {ball.get(), b, c}}, made);
    ASSERT_EQ(made.size(), 2u);
    Phy::AnimatorData& instance = NewInstance(m_crate, 1);
    for (Phy::Constraint* joint : made)
    {
        EXPECT_TRUE(instance.AddConstraintOnce(joint));
        // The second attempt is refused, so the list holds two entries and not four; the value 2
        // in the table below depends on that.
        EXPECT_FALSE(instance.AddConstraintOnce(joint));
    }
    struct Case
    {
        const Phy::ConstraintNode* node;
        Phy::Entity* first;
        Phy::Entity* second;
        size_t expected;
    };
    // An expected 2 is the list's size and means not found. The namesake is another node with the
    // same key and still finds index 1, with the bodies swapped, so the name decides and not the
    // node's address. Bodies a and c are each joined to b but not to one another, which gives 2.
    const Case cases[] = {
        {ball.get(), a, b, 0u},       {ball.get(), b, a, 0u}, {namesake.get(), c, b, 1u},
        {hinge.get(), a, b, 2u},      {ball.get(), a, c, 2u}, {nullptr, a, b, 2u},
        {ball.get(), a, nullptr, 2u},
    };
    for (const Case& k : cases)
    {
        EXPECT_EQ(instance.FindConstraintBetween(k.node, k.first, k.second), k.expected);
    }
    // The pointers are copied and the instance's list emptied before the constraints are
    // destroyed, so TearDown does not meet dead constraints in this instance.
    std::vector<Phy::Constraint*> gone = instance.GetConstraints();
    instance.GetConstraints().clear();
    m_world->DestroyConstraints(gone);
}

TEST_F(SampleInstanceTest, EntitiesShareABlueprintOnlyThroughInstancesOfOneReference)
{
    Phy::Entity* crateA = NewCrate(1, nullptr, {0.0f, 0.0f, 0.0f});
    Phy::Entity* crateB = NewCrate(2, nullptr, {3.0f, 0.0f, 0.0f});
    Phy::AnimatorData& soldier = NewInstance(m_soldier, 3);
    m_world->InstantiateRig(Key("healthy"), m_soldier, At({6.0f, 0.0f, 0.0f}), soldier);
    // The checked at() throws when the rig made no body, instead of reading past the end.
    Phy::Entity* figure = soldier.GetEntities().GetItems().at(0);
    // Two instances with empty references: having no blueprint on both sides must not count as
    // sharing one.
    Phy::AnimatorData& unloaded = NewInstance(Inv::RefBase(), 5);
    Phy::AnimatorData& alsoUnloaded = NewInstance(Inv::RefBase(), 6);
    Phy::Entity* loose = FreeBox({9.0f, 0.0f, 0.0f});
    Phy::Entity* other = FreeBox({12.0f, 0.0f, 0.0f});
    ASSERT_NE(crateA, nullptr);
    ASSERT_NE(crateB, nullptr);
    struct Case
    {
        const char* what;
        Phy::Entity* a;
        Phy::Entity* b;
        bool expected;
    };
    const Case cases[] = {
        {"two crates", crateA, crateB, true},
        {"one crate with itself", crateA, crateA, true},
        {"crate and soldier", crateA, figure, false},
        {"crate and free box", crateA, loose, false},
        {"two free boxes", loose, other, false},
        {"instances without blueprint", loose, other, false},
    };
    // The table holds pointers, so from here each case with a box sees it linked to an instance
    // without a blueprint. Boxes with no instance at all are checked after the loop.
    loose->SetInstance(&unloaded);
    other->SetInstance(&alsoUnloaded);
    for (const Case& c : cases)
    {
        EXPECT_EQ(Phy::AnimatorData::IsSameBlueprint(*c.a, *c.b), c.expected) << c.what;
        // The answer must not depend on which entity comes first.
        EXPECT_EQ(Phy::AnimatorData::IsSameBlueprint(*c.b, *c.a), c.expected) << c.what;
    }
    loose->SetInstance(nullptr);
    other->SetInstance(nullptr);
    EXPECT_FALSE(Phy::AnimatorData::IsSameBlueprint(*loose, *other));
}

TEST_F(SampleInstanceTest, ACollisionIsToldToTheInstanceThatServesItWithBothUserValues)
{
    using Call = std::pair<intptr_t, intptr_t>;
    std::vector<Call> calls;
    // Stores the receiver's own user value first and the other party's second, the order that the
    // expected pairs use.
    auto record = [&calls](const Phy::ContactReport&, intptr_t own, intptr_t other)
    { calls.emplace_back(own, other); };
    Phy::Entity* told7 = NewCrate(7, record, {0.0f, 0.0f, 0.0f});
    Phy::Entity* told5 = NewCrate(5, record, {3.0f, 0.0f, 0.0f});
    Phy::Entity* silent5 = NewCrate(5, nullptr, {6.0f, 0.0f, 0.0f});
    Phy::Entity* zero = NewCrate(0, nullptr, {9.0f, 0.0f, 0.0f});
    Phy::Entity* loose = FreeBox({12.0f, 0.0f, 0.0f});
    struct Case
    {
        const char* what;
        const Phy::Entity* a;
        const Phy::Entity* b;
        std::optional<Call> expected;
    };
    // At most one party is told. B's instance goes first: with both told, 7 hears of 5 and 5 hears
    // nothing. A is told only where B has no instance, and a silent B does not hand the report on
    // to A. A party without an instance counts as 0 for the receiver, but an A whose instance has
    // user value 0 stops the call to B.
    const Case cases[] = {
        {"A free, B told", loose, told7, Call{7, 0}},
        {"A nothing at all, B told", nullptr, told7, Call{7, 0}},
        {"both told", told5, told7, Call{7, 5}},
        {"A silent, B told", silent5, told7, Call{7, 5}},
        {"A of user value 0, B told", zero, told7, std::nullopt},
        {"A told, B free", told5, loose, Call{5, 0}},
        {"A told, B the terrain", told5, m_world->GetTerrainEntity(), Call{5, 0}},
        {"A told, B silent", told5, silent5, std::nullopt},
        {"both free", loose, loose, std::nullopt},
        {"A free, B silent", loose, silent5, std::nullopt},
    };
    for (const Case& c : cases)
    {
        calls.clear();
        Phy::AnimatorData::NotifyCollision(c.a, c.b, Phy::ContactReport{});
        if (c.expected)
        {
            // Comparing the whole list also proves that there was exactly one call; the clear
            // above keeps earlier cases out of it.
            EXPECT_EQ(calls, std::vector<Call>{*c.expected}) << c.what;
        }
        else
        {
            EXPECT_TRUE(calls.empty()) << c.what;
        }
    }
}

TEST_F(SampleInstanceTest, ADroppedCrateTellsItsInstanceOfTheFloorThroughTheWorld)
{
    struct Seen
    {
        intptr_t own;
        intptr_t other;
        float mass;
    };
    std::vector<Seen> seen;
    // This connects the world's contact reports to the instances; the test above called
    // NotifyCollision by hand instead.
    Phy::InstallInstanceCollisionDispatch(*m_world);
    NewCrate(11,
             [&seen](const Phy::ContactReport& report, intptr_t own, intptr_t other) {
                 seen.push_back({own, other, report.mass});
             },
             {0.0f, 1.0f, 0.0f});
    // 40 steps of 0.05 make two seconds, for a drop from y = 1 to a floor at -0.5.
    for (int i = 0; i < 40; ++i)
    {
        m_world->Update(0.05f);
    }
    // Without a report the loop below would check nothing and pass.
    ASSERT_FALSE(seen.empty());
    for (const Seen& s : seen)
    {
        EXPECT_EQ(s.own, 11);
        // The floor has no instance, so its user value arrives as 0.
        EXPECT_EQ(s.other, 0);
        EXPECT_FLOAT_EQ(s.mass, 20.0f);
    }
}
}  // namespace
