// Physics blueprints read from our blueprint files: the file names, systems and rigs, the
// keyframed prefix and motion modes, slots, rig resolution, the ragdoll, and damaged files.

#include "shared/havok/havokphyblueprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/util/resource/warehouse.h"
#include "physicsfixture.h"
#include "shared/havok/havokblueprintnodes.h"
#include "support/contentcapture.h"
#include "support/tempfolder.h"

namespace
{
using namespace physicstest;

// Looking a text up also interns it, so a bare call is enough to fix the order in which new keys
// are handed out. The dictionary is one shared instance and keys keep upper and lower case apart:
// "KFRB_Door" and "kfrb_door" are two bodies below.
Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// A blueprint loaded from the file's bytes.
std::unique_ptr<Havok::HavokPhyBluePrint> Load(const Phy::BluePrintFile& file)
{
    // The result of the load is not returned. A load that fails still gives a blueprint, and the
    // tests judge it by its contents and by the captured messages.
    auto blueprint = std::make_unique<Havok::HavokPhyBluePrint>();
    const std::vector<uint8_t> bytes = Bytes(file);
    // The name is only a label here, no such file is opened. It has to match the text that the
    // test of the system problems looks for in each message.
    blueprint->LoadFromMemory("test_physics.phyb", bytes.data(), bytes.size());
    return blueprint;
}

TEST(PhysicsFileNameTest, TheBaseNameGainsPhysicsAndTheExtensionIsOurs)
{
    // Only the last extension is replaced, so "crate.v2.model" keeps ".v2". A name without an
    // extension just gains the suffix, an empty name stays empty, and an alias and either kind of
    // slash pass through unchanged.
    const struct
    {
        const char* asset;
        const char* physics;
    } cases[] = {
        {"art/props/crate.model", "art/props/crate_physics.phyb"},
        {"DATA:art/props/crate.model", "DATA:art/props/crate_physics.phyb"},
        {"art\\troops\\soldier.model", "art\\troops\\soldier_physics.phyb"},
        {"art/props/crate", "art/props/crate_physics.phyb"},
        {"crate.v2.model", "crate.v2_physics.phyb"},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Phy::MakePhysicsFileName(c.asset), c.physics) << c.asset;
    }
    // 4 + 300 + 6 = 310 characters go in. The result is cut to 259, so very long asset names do
    // not keep the whole suffix.
    const std::string longName = "art/" + std::string(300, 'x') + ".model";
    EXPECT_EQ(Phy::MakePhysicsFileName(longName).size(), 259u);
}

TEST(HavokPhyBluePrintTest, HealthyAndRagdollGiveTheDefaultRigAnEmptyRigAndOneRagdoll)
{
    // Names and systems pair up by position: "healthy" gets the two bodies, "ragdoll" gets a
    // system with neither bodies nor constraints.
    Phy::BluePrintFile file =
        File("healthy:ragdoll", {{{Body("hr_hull"), Body("hr_turret")}, {}}, {}});
    file.hasRagdoll = true;
    file.ragdoll = TwoBodyRagdoll();
    testsupport::ContentCapture content;
    const auto blueprint = Load(file);

    EXPECT_EQ(content.Size(), 0u);
    // A system gives a rig even when it is empty, so two names make two rigs.
    EXPECT_EQ(blueprint->GetRigs().GetCount(), 2u);
    EXPECT_EQ(blueprint->GetDefaultRig(), Key("healthy"));
    const Phy::RigNode* healthy = blueprint->FindRig(Key("healthy"));
    ASSERT_NE(healthy, nullptr);
    ASSERT_EQ(healthy->resolvedBodies.size(), 2u);
    // Pointers are compared: a resolved entry refers to the blueprint's own node, not to a copy of
    // it.
    EXPECT_EQ(healthy->resolvedBodies[0].node, blueprint->FindRigidBody(Key("hr_hull")));
    const Phy::RigNode* ragdoll = blueprint->FindRig(Key("ragdoll"));
    ASSERT_NE(ragdoll, nullptr);
    EXPECT_TRUE(ragdoll->rig.rigidBodies.empty());
    EXPECT_TRUE(ragdoll->resolvedBodies.empty());
    EXPECT_TRUE(ragdoll->resolvedConstraints.empty());
    // The ragdoll's bodies stay in the ragdoll node; they are not blueprint bodies.
    EXPECT_EQ(blueprint->GetRigidBodies().GetCount(), 2u);
    const auto* node = dynamic_cast<const Havok::HavokRagdollNode*>(blueprint->GetRagdoll());
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetData(), nullptr);
    // The stored ragdoll equals the written one by value, while the next check compares addresses:
    // the lookup hands out the description inside the node's data.
    EXPECT_EQ(node->GetData()->ragdoll, file.ragdoll);
    EXPECT_EQ(Havok::FindRagdollDescription(*node), &node->GetData()->ragdoll);
}

TEST(HavokPhyBluePrintTest, TheKeyframedPrefixAndTheMassDecideTheMotionMode)
{
    // The prefix is tested before the mass, so "KFRB_Gate" is keyframed although its mass is 0.
    // Without the prefix, mass 0 means fixed and a positive mass dynamic. The prefix matches in
    // either case but needs its underscore: plain "KFRB" is an ordinary name with mass 2 and stays
    // dynamic.
    const struct
    {
        const char* stored;
        float mass;
        const char* nodeName;
        int32_t mode;
    } cases[] = {
        {"KFRB_Door", 5.0f, "Door", Phy::kMotionKeyframed},
        {"kfrb_door", 5.0f, "door", Phy::kMotionKeyframed},
        {"KFRB_Gate", 0.0f, "Gate", Phy::kMotionKeyframed},
        {"mm_rock", 0.0f, "mm_rock", Phy::kMotionFixed},
        {"mm_barrel", 2.0f, "mm_barrel", Phy::kMotionDynamic},
        {"KFRB", 2.0f, "KFRB", Phy::kMotionDynamic},
    };
    Phy::SystemDescription system;
    for (const auto& c : cases)
    {
        system.bodies.push_back(Body(c.stored, c.mass));
    }
    const auto blueprint = Load(File("healthy", {system}));
    const Phy::RigNode* rig = blueprint->FindRig(Key("healthy"));
    ASSERT_NE(rig, nullptr);
    // The loop indexes the rig by case number, so the sizes must agree first. The rig keeps the
    // bodies in file order.
    ASSERT_EQ(rig->rig.rigidBodies.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].stored);
        const Phy::RigidBodyNode* node = blueprint->FindRigidBody(Key(cases[i].stored));
        ASSERT_NE(node, nullptr);
        // Only the display name loses the prefix. The key, and so every lookup and the rig's
        // entry, stays with the stored name: "KFRB_Door" is found under that text and shows
        // "Door".
        EXPECT_STREQ(node->GetName(), cases[i].nodeName);
        EXPECT_EQ(node->GetNameKey(), Key(cases[i].stored));
        EXPECT_EQ(rig->rig.rigidBodies[i].name, Key(cases[i].stored));
        EXPECT_EQ(rig->rig.rigidBodies[i].motionMode, cases[i].mode);
        // A rig made from a system in the file carries no collision group. One arrives only with a
        // rig that names it, as "rr_custom" does further down.
        EXPECT_FALSE(rig->rig.rigidBodies[i].collisionGroup.IsValid());
        EXPECT_EQ(rig->resolvedBodies[i].node, node);
        EXPECT_EQ(rig->resolvedBodies[i].motionMode, cases[i].mode);
    }
}

TEST(HavokPhyBluePrintTest, ProblemsOfTheSystemsAreReportedAndLeaveTheBlueprintWithoutRigs)
{
    Phy::BluePrintFile noEnvironment = File("", {});
    noEnvironment.hasEnvironment = false;
    noEnvironment.environment.clear();
    // The environment is there but holds nothing. With no systems to name, that is accepted
    // silently, unlike an environment that is missing altogether.
    Phy::BluePrintFile noNames = File("", {});
    noNames.environment.clear();
    Phy::BluePrintFile noData = File("healthy", {});
    noData.hasPhysicsData = false;
    const struct
    {
        const char* what;
        Phy::BluePrintFile file;
        // Parts of the expected messages, in order. An empty list demands that the load says
        // nothing.
        std::vector<std::string> messages;
    } cases[] = {
        {"three systems for two names",
         File("a:b", {{}, {}, {}}),
         {"Corrupt Physics Data: System names do not match up with the systems in the file."}},
        {"no environment", noEnvironment, {"Missing scene-environment variable 'SYSTEM_NAMES'!"}},
        {"no names and no systems", noNames, {}},
        {"no physics data", noData, {"Missing Physics Data in HKX"}},
        // One empty name for one system: the system loads, but a rig needs a name.
        {"an empty value is one empty name", File("", {{}}), {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        testsupport::ContentCapture content;
        const auto blueprint = Load(c.file);
        EXPECT_EQ(blueprint->GetRigs().GetCount(), 0u);
        EXPECT_EQ(blueprint->GetRigidBodies().GetCount(), 0u);
        const std::vector<std::string> lines = content.Lines();
        // Must stop the test on a mismatch, because the loop below indexes the expected messages
        // by the number of captured lines.
        ASSERT_EQ(lines.size(), c.messages.size());
        for (size_t i = 0; i < lines.size(); ++i)
        {
            EXPECT_NE(lines[i].find(c.messages[i]), std::string::npos) << lines[i];
            EXPECT_NE(lines[i].find("[10] test_physics.phyb"), std::string::npos) << lines[i];
        }
    }
}

TEST(HavokPhyBluePrintTest, SystemNamesSplitAtEveryColonKeepingEmptyPieces)
{
    // The number of names is the number of colons plus one: "a::b" has two colons and gives three
    // pieces, the middle one empty. An empty value has none and gives one empty name, which is why
    // it matches a file with one system in the test above.
    const struct
    {
        const char* value;
        std::vector<std::string> names;
    } cases[] = {
        {"healthy:wreck", {"healthy", "wreck"}},
        {"a::b", {"a", "", "b"}},
        {"", {""}},
        {"healthy", {"healthy"}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Phy::SplitSystemNames(c.value), c.names) << c.value;
    }
}

TEST(HavokPhyBluePrintTest, SlotsAreNumberedInKeyOrderUnderTheCounter)
{
    // Interned out of name order, so that the key order is not the file's order.
    Key("slots_c");
    Key("slots_a");
    Key("slots_b");
    const auto blueprint =
        Load(File("healthy", {{{Body("slots_a"), Body("slots_b"), Body("slots_c")}, {}}}));
    const int32_t* counter = blueprint->GetSlotCounter();
    ASSERT_NE(counter, nullptr);
    // The counter equals the number of slots given out, here 0 to 2.
    EXPECT_EQ(*counter, 3);
    const auto& entries = blueprint->GetRigidBodies().GetEntries();
    ASSERT_EQ(entries.size(), 3u);
    // "slots_c" was interned first and so has the lowest key, though the file lists it last. This
    // relies on nothing else using these names earlier in the process, since a key already handed
    // out would keep its place.
    EXPECT_EQ(entries[0].first, Key("slots_c"));
    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ(entries[i].second->GetSlot().index, static_cast<int32_t>(i));
        // Each slot refers to the blueprint's counter by address, so a slot can be traced to the
        // blueprint that numbered it.
        EXPECT_EQ(entries[i].second->GetSlot().counter, counter);
        if (i > 0)
        {
            EXPECT_LT(entries[i - 1].first.GetValue(), entries[i].first.GetValue());
        }
    }
    // The dependencies share the same counter and hold one item for each slot. An item whose body
    // has no bone has bone -1 and an empty list.
    auto& dependencies = blueprint->GetDependencies();
    EXPECT_TRUE(dependencies.IsValid());
    EXPECT_EQ(dependencies.GetCounter(), counter);
    ASSERT_EQ(dependencies.GetItems().size(), 3u);
    EXPECT_EQ(dependencies.GetItems()[1].bone, -1);
    EXPECT_TRUE(dependencies.GetItems()[1].bones.empty());
}

TEST(HavokPhyBluePrintTest, ConstraintsResolveTheirBodiesAndMissingOnesGiveNullNodes)
{
    Phy::SystemDescription system;
    system.bodies = {Body("cr_upper"), Body("cr_lower")};
    // One joint with both bodies known, then one with its first body unknown and one with its
    // second unknown.
    system.constraints = {
        Joint("cr_knee", "cr_upper", "cr_lower", Phy::ConstraintKind::LimitedHinge),
        Joint("cr_lost_first", "cr_nowhere", "cr_lower"),
        Joint("cr_lost_second", "cr_upper", "cr_nowhere"),
    };
    // The comparison of the whole description at the end covers this limit too, so it must survive
    // the writing and the reading.
    system.constraints[0].maxAngle = 1.0f;
    const auto blueprint = Load(File("healthy", {system}));
    const Phy::RigNode* rig = blueprint->FindRig(Key("healthy"));
    ASSERT_NE(rig, nullptr);
    // The rig still lists all three constraints although only two resolve. The two lists therefore
    // do not share indices: "cr_lost_second" is third in the file but resolved entry 1.
    EXPECT_EQ(rig->rig.constraints.size(), 3u);
    // The missing first body gives no entry; the missing second body a null second node.
    ASSERT_EQ(rig->resolvedConstraints.size(), 2u);
    const auto& knee = rig->resolvedConstraints[0];
    EXPECT_EQ(knee.constraint, blueprint->FindConstraint(Key("cr_knee")));
    ASSERT_NE(knee.constraint, nullptr);
    EXPECT_STREQ(knee.constraint->GetNameText(), "cr_knee");
    EXPECT_EQ(knee.firstBody, blueprint->FindRigidBody(Key("cr_upper")));
    EXPECT_EQ(knee.secondBody, blueprint->FindRigidBody(Key("cr_lower")));
    const auto& lost = rig->resolvedConstraints[1];
    EXPECT_EQ(lost.firstBody, blueprint->FindRigidBody(Key("cr_upper")));
    EXPECT_EQ(lost.secondBody, nullptr);
    const auto* data = dynamic_cast<const Havok::HavokConstraintNode*>(knee.constraint);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetData()->constraint, system.constraints[0]);
}

TEST(HavokPhyBluePrintTest, ARigMayNameBodiesOfAnEarlierSystemAndUnknownNamesResolveToNull)
{
    const auto blueprint = Load(File("healthy:wreck", {{{Body("rr_hull")}, {}}, {}}));
    Phy::Rig rig;
    // Each entry gives the body's key, its motion mode and its collision group.
    rig.rigidBodies = {{Key("rr_hull"), Phy::kMotionDynamic, Key("rr_group")},
                       {Key("rr_unknown"), Phy::kMotionFixed, Dictionary::Key::INVALID}};
    // The rig is resolved as it is added, against all bodies of the blueprint and not those of one
    // system.
    ASSERT_TRUE(blueprint->AddRig("rr_custom", rig));
    const Phy::RigNode* node = blueprint->FindRig(Key("rr_custom"));
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->resolvedBodies.size(), 2u);
    EXPECT_EQ(node->resolvedBodies[0].node, blueprint->FindRigidBody(Key("rr_hull")));
    EXPECT_EQ(node->resolvedBodies[0].collisionGroup, Key("rr_group"));
    // An unknown body keeps its place with a null node, so the resolved bodies stay in step with
    // the rig's own list. Whoever walks them must check for null.
    EXPECT_EQ(node->resolvedBodies[1].node, nullptr);
    // The wreck's empty rig resolves to empty lists.
    const Phy::RigNode* wreck = blueprint->FindRig(Key("wreck"));
    ASSERT_NE(wreck, nullptr);
    EXPECT_TRUE(wreck->resolvedBodies.empty());
}

TEST(HavokPhyBluePrintTest, TheFirstOfTwoNamesakesStays)
{
    // The two masses, 1 and 9, tell which of the namesakes was kept.
    Phy::BodyDescription heavy = Body("dup_body", 9.0f);
    const auto blueprint =
        Load(File("healthy:wreck", {{{Body("dup_body", 1.0f)}, {}}, {{heavy}, {}}}));
    EXPECT_EQ(blueprint->GetRigidBodies().GetCount(), 1u);
    const auto* node =
        dynamic_cast<const Havok::HavokRigidBodyNode*>(blueprint->FindRigidBody(Key("dup_body")));
    ASSERT_NE(node, nullptr);
    EXPECT_FLOAT_EQ(node->GetData()->body.mass, 1.0f);
    // The second system's selection points at the first node.
    const Phy::RigNode* wreck = blueprint->FindRig(Key("wreck"));
    ASSERT_EQ(wreck->resolvedBodies.size(), 1u);
    EXPECT_EQ(wreck->resolvedBodies[0].node, node);

    Phy::Rig other;
    // A taken name is refused and the old rig is untouched: it still has its one body, where the
    // refused rig has none.
    EXPECT_FALSE(blueprint->AddRig("healthy", other));
    EXPECT_EQ(blueprint->FindRig(Key("healthy"))->rig.rigidBodies.size(), 1u);
    EXPECT_FALSE(blueprint->AddRig("", other));
    // Choosing an unknown rig fails and leaves the earlier default in place.
    EXPECT_FALSE(blueprint->SetDefaultRig(Key("no_such_rig")));
    EXPECT_EQ(blueprint->GetDefaultRig(), Key("healthy"));
}

TEST(HavokPhyBluePrintTest, ARagdollWithoutItsInstanceOrBothMappingsIsLeftOut)
{
    // The rig's name is what makes the load look for a ragdoll. The same empty system under an
    // empty name loads without a message in an earlier test.
    Phy::BluePrintFile noInstance = File("ragdoll", {{}});
    // Copied before the ragdoll is set, so the first case stays without one.
    Phy::BluePrintFile oneMapping = noInstance;
    oneMapping.hasRagdoll = true;
    oneMapping.ragdoll = TwoBodyRagdoll();
    oneMapping.ragdoll.mappings.pop_back();
    const struct
    {
        const char* what;
        Phy::BluePrintFile file;
        const char* message;
    } cases[] = {
        {"no instance", noInstance, "Failed to find ragdoll instance in root container"},
        {"one mapping", oneMapping,
         "Missing one or more of the necessary skeleton mappers for the ragdoll physics"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        testsupport::ContentCapture content;
        const auto blueprint = Load(c.file);
        EXPECT_EQ(blueprint->GetRagdoll(), nullptr);
        // Only the ragdoll node is dropped. The rig of that name is still built, so its presence
        // does not prove that there is a ragdoll.
        EXPECT_NE(blueprint->FindRig(Key("ragdoll")), nullptr);
        EXPECT_EQ(content.Count(c.message), 1u);
    }
}

TEST(HavokPhyBluePrintTest, ClonesShareTheDataButNotTheSlotOrTheName)
{
    const auto blueprint =
        Load(File("healthy", {{{Body("cl_body")}, {Joint("cl_joint", "cl_body", "cl_body")}}}));
    auto* body = blueprint->FindRigidBody(Key("cl_body"));
    ASSERT_NE(body, nullptr);
    // Changed after the load, so the copy has to take the node's present state and not what the
    // file held.
    body->boneIndex = 3;
    body->GetNames().push_back("alias");
    // The clone comes back as a raw pointer that the caller owns.
    std::unique_ptr<Phy::RigidBodyNode> copy(body->GetSerializer()->CloneRigidBodyNode(*body));
    EXPECT_STREQ(copy->GetName(), "cl_body");
    EXPECT_EQ(copy->boneIndex, 3);
    EXPECT_EQ(copy->GetNames(), body->GetNames());
    // A copy belongs to no blueprint yet: no slot, no counter and no key. It does keep its name
    // text, bone and aliases.
    EXPECT_EQ(copy->GetSlot().index, -1);
    EXPECT_EQ(copy->GetSlot().counter, nullptr);
    EXPECT_FALSE(copy->GetNameKey().IsValid());
    // Both nodes hold the same data object. A change made to it through one would show in the
    // other.
    EXPECT_EQ(dynamic_cast<Havok::HavokRigidBodyNode&>(*copy).GetData(),
              dynamic_cast<Havok::HavokRigidBodyNode&>(*body).GetData());
    // Another blueprint numbers the copy when it takes it.
    Phy::PhyBluePrint other;
    // Kept because the release below empties the smart pointer. From then on the node belongs to
    // the other blueprint and this is the way to reach it.
    Phy::RigidBodyNode* taken = copy.get();
    ASSERT_TRUE(other.AddRigidBody("cl_body", copy.release()));
    // Numbering starts afresh in each blueprint, so the copy gets 0 from the new owner's counter.
    EXPECT_EQ(taken->GetSlot().index, 0);
    EXPECT_EQ(taken->GetSlot().counter, other.GetSlotCounter());
    EXPECT_EQ(taken->GetNameKey(), Key("cl_body"));

    auto* joint = blueprint->FindConstraint(Key("cl_joint"));
    ASSERT_NE(joint, nullptr);
    std::unique_ptr<Phy::ConstraintNode> jointCopy(
        joint->GetSerializer()->CloneConstraintNode(*joint));
    EXPECT_FALSE(jointCopy->GetNameKey().IsValid());
    // Unlike a body's copy, a constraint's copy loses its name text as well as its key.
    EXPECT_EQ(jointCopy->GetNameText(), nullptr);
    EXPECT_EQ(dynamic_cast<Havok::HavokConstraintNode&>(*jointCopy).GetData(),
              dynamic_cast<Havok::HavokConstraintNode&>(*joint).GetData());

    // What the world instances: the copies answer with the original's descriptions.
    const Phy::BodyDescription* described = Havok::FindBodyDescription(*taken);
    ASSERT_NE(described, nullptr);
    EXPECT_EQ(described, Havok::FindBodyDescription(*body));
    EXPECT_EQ(described->name, "cl_body");
    ASSERT_NE(Havok::FindConstraintDescription(*jointCopy), nullptr);
    EXPECT_EQ(Havok::FindConstraintDescription(*jointCopy)->bodyA, "cl_body");
    // A node without data is allowed, and the lookup answers null for it.
    Havok::HavokRigidBodyNode bare(&Havok::NodeSerializer::Instance(), nullptr);
    EXPECT_EQ(Havok::FindBodyDescription(bare), nullptr);
}

TEST(HavokPhyBluePrintTest, BodiesOfABoneAreCollectedInSlotOrderWithoutClearing)
{
    const auto blueprint =
        Load(File("healthy", {{{Body("bb_one"), Body("bb_two"), Body("bb_three")}, {}}}));
    blueprint->FindRigidBody(Key("bb_one"))->boneIndex = 0;
    blueprint->FindRigidBody(Key("bb_three"))->boneIndex = 0;
    // The null entry already in the list shows that collecting appends: 1 + 2 bodies gives 3, with
    // the old entry still in front.
    std::vector<Phy::RigidBodyNode*> found{nullptr};
    blueprint->CollectRigidBodiesForBone(found, 0);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], nullptr);
    // Slots are compared, not names, because slots follow key order and that depends on what was
    // interned first.
    EXPECT_LT(found[1]->GetSlot().index, found[2]->GetSlot().index);
    // "bb_two" was given no bone. Asking for -1 must not gather such bodies, so the size stays 3.
    blueprint->CollectRigidBodiesForBone(found, -1);
    EXPECT_EQ(found.size(), 3u);
}

// Loading through the file system and the warehouse kind.
// Files under the alias "phytest".
class HavokPhyBluePrintFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Aliases are registered globally, so each test adds its own and must take it away again,
        // or the next test would meet an alias for a folder that is gone.
        ASSERT_TRUE(fs::FilePath::AddAlias("phytest", "test", m_folder.Path(), 0));
    }
    void TearDown() override { fs::FilePath::RemoveAlias("phytest"); }

    // The file's aliased path.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // The string is built from the byte range, so zero bytes inside the file are kept and an
        // empty vector writes an empty file.
        m_folder.Write(name, std::string(bytes.begin(), bytes.end()));
        return "phytest:" + name;
    }
    testsupport::TempFolder m_folder;
};

TEST_F(HavokPhyBluePrintFileTest, AGoodFileLoadsThroughTheWarehouseKind)
{
    const std::string path =
        Write("crate_physics.phyb", Bytes(File("healthy", {{{Body("crate")}, {}}})));
    Havok::HavokPhyBluePrintTypeInfo& kind = Havok::HavokPhyBluePrintTypeInfo::Instance();
    // The caller owns the loaded resource. A failed load gives null, as the tests of missing and
    // damaged files show.
    std::unique_ptr<Inv::NamedResource> resource(kind.LoadResource(path.c_str()));
    auto* blueprint = dynamic_cast<Havok::HavokPhyBluePrint*>(resource.get());
    ASSERT_NE(blueprint, nullptr);
    EXPECT_NE(blueprint->FindRigidBody(Key("crate")), nullptr);
    EXPECT_EQ(kind.GetTypeCategory(), 10);
    EXPECT_TRUE(kind.CanDeferLoading());
    EXPECT_FALSE(kind.QueryTypeFlag());
    // The kind turns forward slashes into backslashes, so both spellings of a path lead to one
    // name. Long names are cut to the same 259 characters as physics file names.
    EXPECT_EQ(kind.TranslateName("art/props/crate_physics.phyb"), "art\\props\\crate_physics.phyb");
    EXPECT_EQ(kind.TranslateName(std::string(400, 'a').c_str()).size(), 259u);
    std::unique_ptr<Havok::HavokPhyBluePrint> empty(kind.CreateEmpty());
    EXPECT_EQ(empty->GetRigidBodies().GetCount(), 0u);
}

TEST_F(HavokPhyBluePrintFileTest, OthersFindTheBlueprintOfAnAssetThroughTheWarehouse)
{
    Write("art/props/crate_physics.phyb", Bytes(File("healthy", {{{Body("wh_crate")}, {}}})));
    Write("art/props/broken_physics.phyb", {0x41, 0x46, 0x4C});
    Inv::Warehouse warehouse;
    Havok::HavokPhyBluePrintTypeInfo& kind = Havok::HavokPhyBluePrintTypeInfo::Instance();
    // Callers start from the asset's name. This gives "phytest:art/props/crate_physics.phyb", the
    // first file written above.
    const std::string name = Phy::MakePhysicsFileName("phytest:art/props/crate.model");
    Inv::Resource* record =
        warehouse.GetResource(name.c_str(), kind, Inv::Warehouse::kGetImmediate);
    ASSERT_NE(record, nullptr);
    auto* blueprint = dynamic_cast<Havok::HavokPhyBluePrint*>(record->GetData());
    ASSERT_NE(blueprint, nullptr);
    EXPECT_NE(blueprint->FindRigidBody(Key("wh_crate")), nullptr);
    // The blueprint carries the translated name, with its alias intact, and not the name that was
    // asked for.
    EXPECT_STREQ(blueprint->GetName(), "phytest:art\\props\\crate_physics.phyb");
    // Asking again gives the same record and not a second load.
    EXPECT_EQ(warehouse.GetResource(name.c_str(), kind, Inv::Warehouse::kGetImmediate), record);

    // Begun only now, so that it counts nothing from the good load.
    testsupport::ContentCapture content;
    const std::string broken = Phy::MakePhysicsFileName("phytest:art/props/broken.model");
    // A failed load gives no record at all, so callers need to check the record before asking it
    // for data.
    EXPECT_EQ(warehouse.GetResource(broken.c_str(), kind, Inv::Warehouse::kGetImmediate), nullptr);
    EXPECT_EQ(content.Count("LOAD ERROR -- Unable to load physics file-- reason: "), 1u);
}

TEST_F(HavokPhyBluePrintFileTest, AMissingOrEmptyFileFailsWithoutAMessage)
{
    const std::string empty = Write("empty_physics.phyb", {});
    // The second path is never written. Both cases fail silently, while a file with damaged
    // contents reports an error; an asset without physics therefore makes no noise.
    for (const std::string& path : {empty, std::string("phytest:missing_physics.phyb")})
    {
        testsupport::ContentCapture content;
        Havok::HavokPhyBluePrint blueprint;
        EXPECT_FALSE(blueprint.LoadFromFile(path));
        EXPECT_EQ(content.Size(), 0u);
        EXPECT_EQ(Havok::HavokPhyBluePrintTypeInfo::Instance().LoadResource(path.c_str()), nullptr);
    }
}

TEST_F(HavokPhyBluePrintFileTest, ADamagedFileIsReportedAndAddsNothing)
{
    Phy::BluePrintFile file = File("healthy", {{{Body("dmg_one"), Body("dmg_two")}, {}}});
    std::vector<uint8_t> bytes = Bytes(file);
    // Cuts the file inside its last part, so the start still reads well and the fault shows late.
    std::vector<uint8_t> truncated(bytes.begin(), bytes.end() - 6);
    std::vector<uint8_t> garbage(64, 0xA5);
    // The second body's mass, found by its bytes, made infinite.
    std::vector<uint8_t> infinite = bytes;
    const float mass = 1.0f;
    // Takes the float in the machine's own byte order, so the search relies on the file storing it
    // the same way.
    const uint8_t* massBytes = reinterpret_cast<const uint8_t*>(&mass);
    size_t found = 0;
    // Searches backwards, so the first match is the one nearest the end, which belongs to the
    // second body. Starting 40 bytes before the end leaves room for the four-byte comparison but
    // needs a file longer than that. Position 0 stands for "not found" and is not searched.
    for (size_t at = infinite.size() - 40; at > 0 && found == 0; --at)
    {
        if (std::equal(massBytes, massBytes + 4, infinite.begin() + static_cast<ptrdiff_t>(at)))
        {
            found = at;
        }
    }
    ASSERT_NE(found, 0u);
    // 1.0f is 0x3F800000 and infinity is 0x7F800000. With the lowest byte first, only the byte at
    // offset 3 really changes; the other three are written out to show the whole value.
    infinite[found + 3] = 0x7F;
    infinite[found + 2] = 0x80;
    infinite[found + 1] = 0x00;
    infinite[found] = 0x00;
    for (const auto& damaged : {truncated, garbage, infinite})
    {
        const std::string path = Write("damaged_physics.phyb", damaged);
        testsupport::ContentCapture content;
        Havok::HavokPhyBluePrint blueprint;
        EXPECT_FALSE(blueprint.LoadFromFile(path));
        // In the infinite case the first body is sound, yet it is not added either: a file is
        // taken whole or not at all.
        EXPECT_EQ(blueprint.GetRigidBodies().GetCount(), 0u);
        EXPECT_EQ(blueprint.GetRigs().GetCount(), 0u);
        ASSERT_EQ(content.Size(), 1u);
        EXPECT_NE(content.Lines()[0].find("LOAD ERROR -- Unable to load physics file-- reason: "),
                  std::string::npos)
            << content.Lines()[0];
        // This reads the damaged file a second time, so it has to come after the check that
        // exactly one message was captured.
        EXPECT_EQ(Havok::HavokPhyBluePrintTypeInfo::Instance().LoadResource(path.c_str()), nullptr);
    }
}
}  // namespace
