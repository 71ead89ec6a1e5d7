// physmake's layout reader, and the sample blueprints it made: the crate, and the soldier's
// keyframed body and four-body ragdoll on the bones of the sample soldier.

#include "physicslayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "shared/havok/havokblueprintnodes.h"
#include "shared/havok/havokphyblueprint.h"
#include "support/tempfolder.h"

namespace
{
const std::string kLayouts = std::string(AFL2_SOURCE_DATA) + "/physmake/";
const std::string kSamples = std::string(AFL2_SOURCE_DATA) + "/GameAssets/Data/";

// Rigs and bodies are looked up in a blueprint by dictionary key, not by text, so the tests turn
// each name into its key here.
Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// The sample file, which must be what physmake makes of its layout, loaded as a blueprint.
std::unique_ptr<Havok::HavokPhyBluePrint> LoadSample(const std::string& layout,
                                                     const std::string& asset)
{
    Phy::BluePrintFile made;
    std::string error;
    // EXPECT rather than ASSERT, as gtest's ASSERT macros return without a value and so can't be
    // used in a function that returns one. After a failure here the checks below still run.
    EXPECT_TRUE(physmake::ReadLayoutFile(kLayouts + layout, made, error)) << error;
    const std::string path = kSamples + Phy::MakePhysicsFileName(asset);
    const std::string bytes = testsupport::ReadFile(path);
    // Compared byte for byte, so a change to the layout, the reader or the writer fails here until
    // the sample is made again.
    EXPECT_EQ(Phy::WriteBluePrintFile(made), std::vector<uint8_t>(bytes.begin(), bytes.end()))
        << path << " is not what physmake makes of " << layout;
    auto blueprint = std::make_unique<Havok::HavokPhyBluePrint>();
    // Loaded from the sample's bytes and not from the description just made, so the callers'
    // checks hold for the file on disk.
    blueprint->LoadFromMemory(path.c_str(), reinterpret_cast<const uint8_t*>(bytes.data()),
                              bytes.size());
    return blueprint;
}

TEST(PhysmakeSampleTest, TheCrateIsOneDynamicBoxInTheDefaultRig)
{
    const auto blueprint = LoadSample("crate.lua", "art/props/crate.model");
    EXPECT_EQ(blueprint->GetDefaultRig(), Key("healthy"));
    // The cast gives null both when the body is missing and when it is another kind of node. The
    // ASSERT below stops the test before the pointer is used.
    const auto* crate =
        dynamic_cast<const Havok::HavokRigidBodyNode*>(blueprint->FindRigidBody(Key("crate")));
    ASSERT_NE(crate, nullptr);
    const Phy::BodyDescription& body = crate->GetData()->body;
    EXPECT_EQ(body.shape, Phy::ShapeKind::Box);
    EXPECT_EQ(body.halfExtents, (Math::Vector3f{0.5f, 0.5f, 0.5f}));
    // With half extents of 0.5, a centre at height 0.5 puts the bottom face at 0 and the top at 1:
    // the crate stands on its origin.
    EXPECT_EQ(body.position, (Math::Vector3f{0.0f, 0.5f, 0.0f}));
    EXPECT_FLOAT_EQ(body.mass, 20.0f);
    const Phy::RigNode* rig = blueprint->FindRig(Key("healthy"));
    ASSERT_NE(rig, nullptr);
    // ASSERT, since the next line indexes the first element.
    ASSERT_EQ(rig->resolvedBodies.size(), 1u);
    EXPECT_EQ(rig->resolvedBodies[0].motionMode, Phy::kMotionDynamic);
    EXPECT_EQ(blueprint->GetRagdoll(), nullptr);
}

// The bone names of the sample soldier's skeleton in its model description.
std::set<std::string> SoldierBones()
{
    const std::string text =
        testsupport::ReadFile(std::string(AFL2_SOURCE_DATA) + "/modelmake/soldier.lua");
    const size_t start = text.find("bones = {");
    // The description is searched as text, not run as Lua. The list ends at the first line
    // indented by exactly eight spaces before its closing brace, so the braces of entries on one
    // line or indented deeper don't end it. If the start wasn't found, this search from npos also
    // gives npos.
    const size_t end = text.find("\n        },", start);
    std::set<std::string> bones;
    if (start == std::string::npos || end == std::string::npos)
    {
        // The caller's check for ten bones turns this empty set into a failure.
        return bones;
    }
    const std::string block = text.substr(start, end - start);
    // Only lower-case letters and underscores match up to the closing quote. A bone with a digit
    // or a capital in its name would be left out of the set.
    const std::regex entry("\\{ name = \"([a-z_]+)\"");
    // The iterator refers to the string and the regex without copying them, so both must be named
    // objects that outlive the loop.
    for (auto it = std::sregex_iterator(block.begin(), block.end(), entry);
         it != std::sregex_iterator(); ++it)
    {
        bones.insert((*it)[1].str());
    }
    return bones;
}

TEST(PhysmakeSampleTest, TheSoldierIsKeyframedWhileHealthyAndHasAFourBodyRagdollOnItsBones)
{
    const auto blueprint = LoadSample("soldier.lua", "art/troops/soldier.model");
    EXPECT_EQ(blueprint->GetDefaultRig(), Key("healthy"));
    const Phy::RigNode* healthy = blueprint->FindRig(Key("healthy"));
    ASSERT_NE(healthy, nullptr);
    ASSERT_EQ(healthy->resolvedBodies.size(), 1u);
    EXPECT_EQ(healthy->resolvedBodies[0].motionMode, Phy::kMotionKeyframed);
    EXPECT_STREQ(healthy->resolvedBodies[0].node->GetName(), "soldier");
    const Phy::BodyDescription* capsule =
        Havok::FindBodyDescription(*healthy->resolvedBodies[0].node);
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(capsule->shape, Phy::ShapeKind::Capsule);
    // Upright from the ground to the figure's 1.9 units.
    EXPECT_FLOAT_EQ(capsule->position.y - capsule->halfHeight - capsule->radius, 0.0f);
    // The half height leaves out the round caps, so the radius is added to reach the top. Together
    // with the line above, this puts the centre at 0.95, with half height and radius adding up to
    // 0.95.
    EXPECT_FLOAT_EQ(capsule->position.y + capsule->halfHeight + capsule->radius, 1.9f);
    const Phy::RigNode* ragdollRig = blueprint->FindRig(Key("ragdoll"));
    ASSERT_NE(ragdollRig, nullptr);
    // The ragdoll rig exists but lists no bodies of its own; the four bodies are held by the
    // ragdoll node checked below.
    EXPECT_TRUE(ragdollRig->resolvedBodies.empty());

    const auto* node = dynamic_cast<const Havok::HavokRagdollNode*>(blueprint->GetRagdoll());
    ASSERT_NE(node, nullptr);
    const Phy::RagdollDescription& ragdoll = node->GetData()->ragdoll;
    ASSERT_EQ(ragdoll.system.bodies.size(), 4u);
    // Three joints are the fewest that can hold four bodies together.
    EXPECT_EQ(ragdoll.system.constraints.size(), 3u);
    // The names gathered here are what the joints and both mappings are checked against, so this
    // loop must come first.
    std::set<std::string> bodies;
    for (const Phy::BodyDescription& body : ragdoll.system.bodies)
    {
        bodies.insert(body.name);
        EXPECT_GT(body.mass, 0.0f) << body.name;
    }
    for (const Phy::ConstraintDescription& joint : ragdoll.system.constraints)
    {
        EXPECT_EQ(bodies.count(joint.bodyA), 1u) << joint.name;
        EXPECT_EQ(bodies.count(joint.bodyB), 1u) << joint.name;
    }
    const std::set<std::string> bones = SoldierBones();
    // Guards the loop below: if the text search found too little, the test stops here instead of
    // blaming each mapped bone.
    ASSERT_EQ(bones.size(), 10u);
    ASSERT_EQ(ragdoll.mappings.size(), 2u);
    for (const auto& mapping : ragdoll.mappings)
    {
        std::set<std::string> mapped;
        for (const Phy::BoneBodyPair& pair : mapping)
        {
            EXPECT_EQ(bones.count(pair.bone), 1u) << pair.bone;
            EXPECT_EQ(bodies.count(pair.body), 1u) << pair.body;
            mapped.insert(pair.body);
        }
        // The loop has shown that each mapped body exists; equality adds that none of the four is
        // left out. As a set drops repeats, several bones may share one body.
        EXPECT_EQ(mapped, bodies);
    }
}

TEST(PhysmakeLayoutTest, ALayoutGivesTheSystemNamesAndDegreesBecomeRadians)
{
    // The two joints name their bodies in opposite order, and the angles within each joint differ,
    // so a swapped field shows up in the checks below.
    const char* text = R"(
PhysicsBlueprint = {
    systems = {
        { name = "healthy", bodies = {
            { name = "a", shape = "sphere", radius = 0.5, mass = 0 },
            { name = "b", shape = "convex", points = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } } },
          },
          constraints = {
            { name = "j", kind = "limited_hinge", bodies = { "a", "b" }, limits = { -90, 45 },
              axes = { { 0, 0, 1 }, { 0, 0, 1 } } },
            { name = "k", kind = "cone_twist", bodies = { "b", "a" }, twist = 30, cone = 90,
              plane = 45, pivots = { { 0, 1, 0 }, { 0, -1, 0 } } },
          } },
        { name = "wreck" },
    },
})";
    Phy::BluePrintFile file;
    std::string error;
    ASSERT_TRUE(physmake::ReadLayout(text, "layout", file, error)) << error;
    std::string names;
    ASSERT_TRUE(Phy::FindEnvironmentVariable(file, "SYSTEM_NAMES", names));
    // The names are joined with a colon in layout order, which is why a colon inside a name is
    // refused in the fault test below.
    EXPECT_EQ(names, "healthy:wreck");
    ASSERT_EQ(file.systems.size(), 2u);
    EXPECT_FALSE(file.hasRagdoll);
    // at() throws when the element is missing, which gtest reports as a failure, where plain
    // indexing would be undefined.
    const Phy::ConstraintDescription& joint = file.systems[0].constraints.at(0);
    // Degrees times pi / 180: -90 gives -1.5707963 and 45 gives 0.7853982.
    EXPECT_NEAR(joint.minAngle, -1.5707963f, 1e-6f);
    EXPECT_NEAR(joint.maxAngle, 0.7853982f, 1e-6f);
    EXPECT_EQ(joint.axisA, (Math::Vector3f{0, 0, 1}));
    EXPECT_EQ(file.systems[0].bodies.at(1).points.size(), 3u);
    const Phy::ConstraintDescription& cone = file.systems[0].constraints.at(1);
    // The layout's twist of 30 degrees lands in twistSpan, its cone of 90 in swingSpan1 and its
    // plane of 45 in swingSpan2.
    EXPECT_NEAR(cone.twistSpan, 0.5235988f, 1e-6f);
    EXPECT_NEAR(cone.swingSpan1, 1.5707963f, 1e-6f);
    EXPECT_NEAR(cone.swingSpan2, 0.7853982f, 1e-6f);
    EXPECT_EQ(cone.pivotB, (Math::Vector3f{0, -1, 0}));
    EXPECT_EQ(cone.bodyA, "b");
    // A layout the reader accepts must also be one the writer can write.
    EXPECT_NO_THROW(Phy::WriteBluePrintFile(file));
}

TEST(PhysmakeLayoutTest, FaultsOfTheLayoutAreNamedWithTheirPlace)
{
    // Wraps a body list in an otherwise valid layout, so that the fault under test is the only
    // one.
    const auto system = [](const std::string& bodies)
    {
        return "PhysicsBlueprint = { systems = { { name = 'healthy', bodies = { " + bodies +
               " } } } }";
    };
    const struct
    {
        const char* what;
        // A layout is run as Lua code, hence the endless loop among the cases: reading it must end
        // with an error. The size cases sit just past their limits, with 260 bytes of name against
        // 259 and 257 points against 256.
        std::string text;
        // A part of the message, not all of it. Bodies, constraints and mappings are counted from
        // 1 in these messages, as in Lua.
        const char* error;
    } cases[] = {
        {"no table", "x = 1", "no table 'PhysicsBlueprint'"},
        {"a syntax error", "PhysicsBlueprint = {", "unexpected symbol"},
        {"a loop", "while true do end", "instruction"},
        {"no systems", "PhysicsBlueprint = { systems = {} }", "at least one system"},
        {"an unknown field", "PhysicsBlueprint = { system = {} }", "unknown field 'system'"},
        {"a colon in a name", "PhysicsBlueprint = { systems = { { name = 'a:b' } } }", "colon"},
        {"an unknown shape", system("{ name = 'a', shape = 'cone' }"), "body 1: 'shape'"},
        {"a long name", system("{ name = '" + std::string(260, 'n') + "', shape = 'box' }"),
         "'name' must be 1 to 259 bytes"},
        {"a huge mass", system("{ name = 'a', shape = 'box', mass = 2e6 }"), "'mass'"},
        {"a short size", system("{ name = 'a', shape = 'box', size = { 1, 1 } }"), "'size'"},
        {"a zero box side", system("{ name = 'a', shape = 'box', size = { 1, 0, 1 } }"), "above 0"},
        {"a zero rotation", system("{ name = 'a', shape = 'box', rotation = { 0, 0, 0, 0 } }"),
         "zero length"},
        {"too many points",
         system("{ name = 'a', shape = 'convex', points = (function() local p = {} for i = 1, "
                "257 do p[i] = { i, 0, 0 } end return p end)() }"),
         "at most 256 points"},
        {"an unknown kind",
         "PhysicsBlueprint = { systems = { { name = 'h', constraints = { { name = 'j', kind = "
         "'weld', bodies = { 'a', 'b' } } } } } }",
         "constraint 1: 'kind'"},
        {"crossed limits",
         "PhysicsBlueprint = { systems = { { name = 'h', constraints = { { name = 'j', kind = "
         "'limited_hinge', bodies = { 'a', 'b' }, limits = { 30, -30 } } } } } }",
         "'limits'"},
        {"one body of a joint",
         "PhysicsBlueprint = { systems = { { name = 'h', constraints = { { name = 'j', kind = "
         "'ball', bodies = { 'a' } } } } } }",
         "'bodies' must be a list of two"},
        {"a mapping without its body",
         "PhysicsBlueprint = { systems = { { name = 'ragdoll' } }, ragdoll = { bone_to_body = "
         "{ { bone = 'pelvis' } } } }",
         "ragdoll bone_to_body 1: 'body'"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so no systems or message carry over from the one before.
        Phy::BluePrintFile file;
        std::string error;
        EXPECT_FALSE(physmake::ReadLayout(c.text, "layout", file, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // A failed read must leave no systems behind, even when the fault comes late: in the last
        // case the system itself is valid and only the ragdoll mapping is wrong.
        EXPECT_TRUE(file.systems.empty());
    }
}
}  // namespace
