// Motion trees: the node table, transition lists, bit sets and marked nodes a rebuild makes,
// the 'MTRE' reader (kinds, transition data versions, the 'MOTN' field order, nesting and
// damaged files) against our writer, the weapon-set check and the index accessors' stops.
#include "shared/renderanim/motiontree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "animdatafixture.h"
#include "engine/debug/fatalhandler.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/resource/warehouse.h"
#include "shared/dataconditionaction/dcamodeldata.h"
#include "shared/havok/animation/havokanimator.h"
#include "shared/renderanim/animpools.h"
#include "shared/renderanim/objectbag.h"
#include "shared/renderanim/renderanimkeys.h"
#include "shared/renderanim/rendermodel.h"
#include "support/contentcapture.h"
#include "support/fuzzseeds.h"

namespace
{
using Bytes = std::vector<uint8_t>;
using ra::MotionTree;
using ra::MotionTreeNode;

Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// An invalid key and a null string both become empty text, since building a std::string from null
// is undefined.
std::string Text(Dictionary::Key key)
{
    const char* text = key.IsValid() ? Dictionary::Instance().GetString(key) : "";
    return text != nullptr ? text : "";
}

MotionTreeNode Node(const char* name, int32_t kind, const char* motion = nullptr,
                    bool marked = false)
{
    MotionTreeNode node;
    node.name = Key(name);
    node.kind = kind;
    node.motion.SetMotionName(motion);
    node.marked = marked;
    return node;
}

// Both times get the same value, so a test that has to tell them apart must set secondTime
// afterwards, as BuildSample does for transition 1.
MotionTree::TransitionInfo Transition(int32_t kind, const char* from, const char* to,
                                      float time = 0.25f)
{
    MotionTree::TransitionInfo transition;
    transition.kind = kind;
    transition.fromNode = Key(from);
    transition.toNode = Key(to);
    transition.time = time;
    transition.secondTime = time;
    return transition;
}

// A sub-condition set holding when the variable compares to `value` with `op`.
dca::ConditionBP Compare(const char* variable, dca::CompareOp op, float value)
{
    dca::SubCondition sub;
    sub.type = dca::SubConditionType::VariableCompare;
    sub.name = dca::GetKey(variable);
    sub.op = static_cast<int32_t>(op);
    sub.value = value;
    return {sub};
}

Bytes WriteWith(const std::function<void(fs::Chunky&)>& write)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(0));
    {
        // The writer's scope ends before the buffer is read, so anything its destructor still does
        // to the stream is included in the bytes.
        fs::Chunky chunky(stream);
        write(chunky);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

Bytes WriteTree(const MotionTree& tree)
{
    return WriteWith([&](fs::Chunky& chunky) { ra::WriteMotionTreeChunk(chunky, tree); });
}

// Read errors leave as exceptions for the caller to check. ASSERT_TRUE returns from this helper
// alone, so a failed attach leaves `tree` untouched and the calling test runs on. The bag is empty
// and lives only for the call.
void ReadTree(const Bytes& bytes, MotionTree& tree)
{
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky chunky(stream);
    ra::ObjectBag bag;
    ra::ReadMotionTreeChunk(chunky, bag, tree);
}

// root: idle, combat { fire }, pick (a random choice) { a }, with the transitions
// 0 idle -> combat, 1 idle -> combat|fire (conditional), 2 combat -> idle,
// 3 nowhere -> pick; fire, pick and pick|a are marked.
void BuildSample(MotionTree& tree)
{
    MotionTreeNode root;
    root.AppendChild(Node("idle", MotionTreeNode::kMotion, "units\\idle"));
    MotionTreeNode& combat = root.AppendChild(Node("combat", MotionTreeNode::kGroup));
    // AppendChild returns the child stored in the parent, so the condition set through `fire` and
    // the weight set below land in the tree being built, not in the temporary passed in.
    MotionTreeNode& fire =
        combat.AppendChild(Node("fire", MotionTreeNode::kMotion, "units\\fire", true));
    fire.condition = Compare("speed", dca::CompareOp::GreaterEqual, 0.5f);
    MotionTreeNode& pick = root.AppendChild(Node("pick", MotionTreeNode::kRandom, nullptr, true));
    pick.AppendChild(Node("a", MotionTreeNode::kMotion, "units\\a", true)).weight = 3.0f;
    tree.SetHierarchy(root);

    // The order of these calls fixes the transition indices 0 to 3 that the tests use, so a new
    // transition belongs at the end.
    tree.AddTransition(Transition(MotionTree::kLinear, "idle", "combat"));
    MotionTree::TransitionInfo conditional = Transition(MotionTree::kAnim, "idle", "combat|fire");
    conditional.condition = Compare("firing", dca::CompareOp::Equal, 1.0f);
    conditional.motion.SetMotionName("units\\draw");
    conditional.sync = true;
    conditional.extra = 1;
    conditional.secondTime = 0.5f;
    tree.AddTransition(conditional);
    tree.AddTransition(Transition(MotionTree::kStep, "combat", "idle"));
    tree.AddTransition(Transition(MotionTree::kFast, "nowhere", "pick"));
}

// Declares firing with default 1 and leaves speed at 0. With these the sample's transition 1
// (firing equal to 1) holds and the condition of fire (speed at least 0.5) does not, so one test
// sees both outcomes.
class MotionTreeTest : public ::testing::Test
{
protected:
    MotionTreeTest()
    {
        m_data.data.AddVariable(dca::GetKey("firing"));
        m_data.data.GetVariable(0).defaultValue = 1.0f;
        m_data.data.AddVariable(dca::GetKey("speed"));
    }

    dca::ModelData m_data;
};

TEST_F(MotionTreeTest, WrittenTreeReadsBackIntoTheNodeTableAndLinks)
{
    MotionTree built;
    BuildSample(built);
    const Bytes bytes = WriteTree(built);
    MotionTree tree;
    ReadTree(bytes, tree);
    EXPECT_EQ(WriteTree(tree), bytes) << "write -> read -> write keeps every byte";
    tree.SetData(&m_data);
    tree.Rebuild();
    // Rebuilding after a further change relinks from scratch, without doubling the lists.
    tree.MarkChanged();
    tree.Rebuild();

    struct Entry
    {
        const char* path;
        int32_t parent;
        std::vector<int32_t> children;
        int32_t kind;
        const char* motion;
    };
    // The table is in depth-first order with each parent before its children: combat is 2, its
    // child fire 3, and only then comes pick as 4. Names are paths joined with '|'; the root has
    // parent -1 and an empty path.
    const std::vector<Entry> expected = {
        {"", -1, {1, 2, 4}, MotionTreeNode::kGroup, ""},
        {"idle", 0, {}, MotionTreeNode::kMotion, "units\\idle"},
        {"combat", 0, {3}, MotionTreeNode::kGroup, ""},
        {"combat|fire", 2, {}, MotionTreeNode::kMotion, "units\\fire"},
        {"pick", 0, {5}, MotionTreeNode::kRandom, ""},
        {"pick|a", 4, {}, MotionTreeNode::kMotion, "units\\a"},
    };
    ASSERT_TRUE(tree.IsBuilt());
    ASSERT_EQ(tree.GetNodeCount(), expected.size());
    EXPECT_EQ(tree.name, ra::keys::kRootNode);
    // The tree counts as a node itself: the root plus five makes 6. CountDescendants leaves its
    // argument out, so combat gives 1.
    EXPECT_EQ(ra::CountNodes(tree), 6u);
    EXPECT_EQ(ra::CountDescendants(*tree.GetNode(2)), 1u);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const int32_t index = static_cast<int32_t>(i);
        SCOPED_TRACE(expected[i].path);
        EXPECT_EQ(Text(tree.GetNodeName(index)), expected[i].path);
        EXPECT_EQ(tree.FindNode(tree.GetNodeName(index)), index);
        EXPECT_EQ(tree.GetParent(index), expected[i].parent);
        EXPECT_EQ(tree.GetNodeEntry(index).children, expected[i].children);
        EXPECT_EQ(tree.GetNode(index)->kind, expected[i].kind);
        EXPECT_STREQ(tree.GetNode(index)->motion.GetMotionNameText(), expected[i].motion);
    }
    EXPECT_EQ(tree.GetChild(2, 0), 3);
    EXPECT_EQ(tree.GetChildCount(0), 3u);
    EXPECT_FLOAT_EQ(tree.GetNode(5)->weight, 3.0f);
    EXPECT_EQ(tree.FindNode(Key("fire")), -1) << "nodes are found by their path names";
    // Marked fire is 2 and pick 3; the marked child of the random choice is not listed.
    EXPECT_EQ(tree.GetMarkedNodes(), (std::vector<int32_t>{2, 3}));

    // Transitions: indices, the unconditional bits and the lists, last-read first.
    ASSERT_EQ(tree.GetTransitionInfoCount(), 4u);
    const MotionTree::TransitionInfo& anim = tree.GetTransitionInfo(1);
    EXPECT_EQ(anim.fromIndex, 1);
    EXPECT_EQ(anim.toIndex, 3);
    EXPECT_EQ(anim.kind, MotionTree::kAnim);
    EXPECT_TRUE(anim.sync);
    EXPECT_EQ(anim.extra, 1);
    EXPECT_FLOAT_EQ(anim.secondTime, 0.5f);
    EXPECT_STREQ(anim.motion.GetMotionNameText(), "units\\draw");
    EXPECT_EQ(tree.GetTransitionInfo(3).fromIndex, -1) << "an unknown node is not linked";
    EXPECT_EQ(tree.GetTransitionInfo(3).toIndex, 4);
    struct Listed
    {
        int32_t node;
        std::vector<int32_t> transitions;
    };
    // A node lists the transitions that leave it, latest first, followed by those that arrive.
    // idle is left by 0 and 1 and reached by 2, giving 1, 0, 2; combat is left by 2 and reached by
    // 0, giving 2, 0. The root has none.
    for (const Listed& listed :
         std::vector<Listed>{{1, {1, 0, 2}}, {2, {2, 0}}, {3, {1}}, {4, {3}}, {0, {}}})
    {
        SCOPED_TRACE("node " + std::to_string(listed.node));
        std::vector<int32_t> found;
        for (uint32_t i = 0; i < tree.GetTransitionCount(listed.node); ++i)
        {
            found.push_back(tree.GetTransition(listed.node, i));
        }
        EXPECT_EQ(found, listed.transitions);
    }
    const ast::BitVector& unconditional = tree.GetUnconditionalTransitionBits();
    ASSERT_EQ(unconditional.Size(), 4u);
    EXPECT_TRUE(unconditional.Test(0));
    EXPECT_FALSE(unconditional.Test(1));

    // Conditions: registered under node index and transition index + 0x40000000, evaluated
    // against the model's declared defaults (firing 1, speed 0).
    const dca::ConditionTable& table = tree.GetConditionCollection().GetTable();
    // Only non-empty conditions get an entry, so six nodes and four transitions leave two: the one
    // of combat|fire and the one of transition 1. The large offset keeps transition ids apart from
    // node ids.
    ASSERT_EQ(table.GetCount(), 2u);
    EXPECT_EQ(table.Get(0).id, 3);
    EXPECT_EQ(table.Get(1).id, MotionTree::kTransitionConditionBase + 1);
    EXPECT_TRUE(tree.GetTransitionConditionBits().Test(1));
    EXPECT_FALSE(tree.GetNodeConditionBits().Test(3));
    EXPECT_TRUE(tree.GetNodeConditionBits().Test(1)) << "an empty condition holds";
    ASSERT_EQ(tree.GetNodeConditionBits().Size(), 6u);

    // The same tree is evaluated again without model data. firing no longer has its default of 1,
    // so the comparison with 1 fails and the bit that was set above clears.
    tree.SetData(nullptr);
    tree.MarkChanged();
    tree.Rebuild();
    EXPECT_FALSE(tree.GetTransitionConditionBits().Test(1)) << "without data firing reads 0";
}

TEST(MotionTreeRead, NodeKindsAndTheirMotions)
{
    struct Case
    {
        int32_t stored;
        int32_t kind;
        bool concurrent;
        const char* motion;
    };
    // Each row writes the same motion name, yet only the motion kind keeps it after reading. The
    // stored kinds 3 and -1 come back as groups and are reported once each as concurrent nodes.
    const Case cases[] = {
        {MotionTreeNode::kMotion, MotionTreeNode::kMotion, false, "units\\walk"},
        {MotionTreeNode::kGroup, MotionTreeNode::kGroup, false, ""},
        {MotionTreeNode::kRandom, MotionTreeNode::kRandom, false, ""},
        {3, MotionTreeNode::kGroup, true, ""},
        {-1, MotionTreeNode::kGroup, true, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("stored kind " + std::to_string(c.stored));
        MotionTree built;
        MotionTreeNode root;
        root.AppendChild(Node("walk", c.stored, "units\\walk"));
        built.SetHierarchy(root);
        MotionTree tree;
        testsupport::ContentCapture content;
        ReadTree(WriteTree(built), tree);
        EXPECT_EQ(content.Count("Motion tree used 'Concurrent' motion node which is deprecated."),
                  c.concurrent ? 1u : 0u);
        ASSERT_EQ(tree.GetChildCount(), 1u);
        const MotionTreeNode& walk = *tree.GetChild(0);
        EXPECT_EQ(walk.kind, c.kind);
        EXPECT_STREQ(walk.motion.GetMotionNameText(), c.motion);
        if (c.kind != MotionTreeNode::kMotion)
        {
            // An empty name alone is not enough: the key pair must be the invalid one too, or a
            // group would still point at a clip.
            EXPECT_FALSE(
                DcaKeyPairDiffers(walk.motion.animationKeys, ra::keys::kInvalidDcaKeyPair));
        }
    }
}

// One 'TRNS' folder whose 'DATA' chunk of `version` holds exactly what that version stores.
Bytes TransitionOfVersion(uint32_t version, int32_t kind, float time, float secondTime)
{
    return WriteWith(
        [&](fs::Chunky& chunky)
        {
            // Three chunks are opened here, and 'DATA' is closed before the motion and the
            // condition are written, which makes those its siblings inside 'TRNS'. The last two
            // pops close 'TRNS' and 'MTRE'.
            chunky.WriteFolderChunk("MTRE", 3);
            chunky.WriteFolderChunk("TRNS", 1);
            chunky.WriteDataChunk("DATA", version);
            fs::ByteStreamAdapter& out = chunky.GetAdapter();
            out.WriteInt32(kind);
            out.WriteString("idle");
            out.WriteString("walk");
            out.WriteFloat(time);
            // Each version appends one field to the one before: the sync byte in 2, the extra
            // value in 3, the second time in 4. Writing a field for an older version would put
            // bytes in the chunk that its layout lacks. Below 4 the secondTime argument is unused.
            if (version >= 2)
            {
                out.WriteUInt8(1);
            }
            if (version >= 3)
            {
                out.WriteInt32(1);
            }
            if (version >= 4)
            {
                out.WriteFloat(secondTime);
            }
            chunky.PopChunk();
            ra::WriteMotionChunk(chunky, ra::MotionReference());
            dca::WriteConditionBlueprint(chunky, {});
            chunky.PopChunk();
            chunky.PopChunk();
        });
}

TEST(MotionTreeRead, TransitionDataVersions)
{
    struct Case
    {
        uint32_t version;
        int32_t stored;
        int32_t kind;
        float time;
        float secondTime;
        bool sync;
        int32_t extra;
    };
    // Each file is written with 0.5 as the time and, from version 4, 0.8 as the second time. Older
    // files get the first time twice: version 3 gives 0.5 and 0.5. Version 1 has neither sync nor
    // extra, so false and 0 are expected, and version 2 still has no extra.
    const Case cases[] = {
        {1, MotionTree::kAnim, MotionTree::kAnim, 0.0f, 0.0f, false, 0},  // Anim in v1: no time
        {1, MotionTree::kLinear, MotionTree::kLinear, 0.5f, 0.5f, false, 0},
        {2, MotionTree::kAnim, MotionTree::kAnim, 0.5f, 0.5f, true, 0},
        {3, MotionTree::kSlow, MotionTree::kSlow, 0.5f, 0.5f, true, 1},  // second time = time
        {4, MotionTree::kAnim, MotionTree::kAnim, 0.5f, 0.8f, true, 1},
        {4, 9, MotionTree::kStep, 0.5f, 0.8f, true, 1},  // beyond the kinds: Step
        {4, MotionTree::kSmoothStep, MotionTree::kSmoothStep, 0.5f, 0.8f, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("version " + std::to_string(c.version) + " kind " + std::to_string(c.stored));
        MotionTree tree;
        ReadTree(TransitionOfVersion(c.version, c.stored, 0.5f, 0.8f), tree);
        ASSERT_EQ(tree.GetTransitionInfoCount(), 1u);
        const MotionTree::TransitionInfo& transition = tree.GetTransitionInfo(0);
        EXPECT_EQ(transition.kind, c.kind);
        EXPECT_FLOAT_EQ(transition.time, c.time);
        EXPECT_FLOAT_EQ(transition.secondTime, c.secondTime);
        EXPECT_EQ(transition.sync, c.sync);
        EXPECT_EQ(transition.extra, c.extra);
        EXPECT_EQ(transition.fromNode, Key("idle"));
        EXPECT_EQ(transition.toNode, Key("walk"));
        EXPECT_TRUE(transition.condition.empty());
    }
}

// A 'MOTN' chunk written field by field.
Bytes MotionBytes(const char* name, const std::vector<float>& floats, int32_t secondary)
{
    return WriteWith(
        [&](fs::Chunky& chunky)
        {
            chunky.WriteDataChunk("MOTN", 1);
            fs::ByteStreamAdapter& out = chunky.GetAdapter();
            out.WriteString(name);
            // An empty name ends the chunk at once; the reader must then supply the rest from
            // defaults, which the test checks with its third motion.
            if (name[0] != '\0')
            {
                out.WriteInt32(0);
                // The test passes five values for a named motion, in the order start fraction, end
                // fraction, speed, valueD, valueE. The secondary fields follow the flag only when
                // it is not 0.
                for (const float value : floats)
                {
                    out.WriteFloat(value);
                }
                out.WriteInt32(secondary);
                if (secondary != 0)
                {
                    out.WriteString("speed");
                    out.WriteFloat(0.25f);
                    out.WriteFloat(4.0f);
                }
            }
            chunky.PopChunk();
        });
}

ra::MotionReference ReadMotion(const Bytes& bytes)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky chunky(stream);
    ra::MotionReference motion;
    motion.length = 9.0f;  // replaced by the read
    ra::ReadMotionChunk(chunky, motion);
    return motion;
}

TEST(MotionTreeRead, MotionFieldsInFileOrder)
{
    // The values go to the fields in file order: 2.0 is third and becomes the speed. The play mode
    // is written as 0, which differs from the 2 an empty motion gets.
    const ra::MotionReference fire =
        ReadMotion(MotionBytes("units\\fire", {0.0f, 1.0f, 2.0f, 1.0f, 0.0f}, 0));
    EXPECT_EQ(fire.playMode, 0);
    EXPECT_FLOAT_EQ(fire.startFraction, 0.0f);
    EXPECT_FLOAT_EQ(fire.endFraction, 1.0f);
    EXPECT_FLOAT_EQ(fire.speed, 2.0f);
    EXPECT_FLOAT_EQ(fire.valueD, 1.0f);
    EXPECT_FLOAT_EQ(fire.valueE, 0.0f);
    EXPECT_EQ(fire.animationKeys.first, dca::GetKey("fire"));
    EXPECT_EQ(fire.animationKeys.second, dca::GetKey("units"));
    EXPECT_EQ(fire.secondaryFlag, 0);
    // Reading only names the clip, so the preset 9 is replaced by 0; ResolveMotions fills in a
    // real length later.
    EXPECT_FLOAT_EQ(fire.length, 0.0f);

    const ra::MotionReference driven =
        ReadMotion(MotionBytes("units\\walk", {0.1f, 0.9f, 1.5f, 3.0f, 4.0f}, 1));
    EXPECT_EQ(driven.secondaryFlag, 1);
    EXPECT_EQ(driven.secondaryAction, dca::GetKey("speed"));
    EXPECT_FLOAT_EQ(driven.secondaryOffset, 0.25f);
    EXPECT_FLOAT_EQ(driven.secondaryScale, 4.0f);

    const ra::MotionReference empty = ReadMotion(MotionBytes("", {}, 0));
    // Nothing but the empty name is in this chunk, so these are the reader's defaults: the whole
    // range from 0 to 1 at speed 1, with no clip keys and no resolved animation.
    EXPECT_EQ(empty.playMode, 2);
    EXPECT_FLOAT_EQ(empty.startFraction, 0.0f);
    EXPECT_FLOAT_EQ(empty.endFraction, 1.0f);
    EXPECT_FLOAT_EQ(empty.speed, 1.0f);
    EXPECT_FALSE(empty.motionName.IsValid());
    EXPECT_FALSE(DcaKeyPairDiffers(empty.animationKeys, ra::keys::kInvalidDcaKeyPair));
    EXPECT_EQ(empty.resolvedAnim, nullptr);
    EXPECT_FLOAT_EQ(empty.length, 0.0f);
}

// Node folders nested `depth` deep inside an 'MTRE' folder, built byte by byte (our writer
// refuses what the container cannot nest).
Bytes NestedNodes(int depth)
{
    auto put32 = [](Bytes& out, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
        {
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    };
    // A chunk is a 24-byte header, made of type, id and four 32-bit values, followed by its
    // payload. The size field counts the payload alone, so inner chunks must be complete before
    // the one around them is made.
    auto chunk = [&](const char* type, const char* id, const Bytes& payload)
    {
        Bytes out(type, type + 4);
        out.insert(out.end(), id, id + 4);
        put32(out, 1);
        put32(out, 0xFFFFFFFFu);
        put32(out, static_cast<uint32_t>(payload.size()));
        put32(out, 0);
        out.insert(out.end(), payload.begin(), payload.end());
        return out;
    };
    Bytes info;
    // Five bytes: the kind and one more byte. The chunk is written as version 1, which has no
    // weight; the version 2 chunk in the damaged file test adds a float for it.
    put32(info, MotionTreeNode::kGroup);
    info.push_back(0);
    Bytes motion;
    put32(motion, 0);  // no animation name
    Bytes node;
    // Builds from the inside out: each pass wraps the previous node in a new folder, after its own
    // 'INFO' and 'MOTN'. The innermost folder takes 24 + 29 + 28 = 81 bytes and every further
    // level adds another 81, so two levels are 162.
    for (int level = 0; level < depth; ++level)
    {
        Bytes payload = chunk("DATA", "INFO", info);
        const Bytes motionChunk = chunk("DATA", "MOTN", motion);
        payload.insert(payload.end(), motionChunk.begin(), motionChunk.end());
        payload.insert(payload.end(), node.begin(), node.end());
        node = chunk("FOLD", "NODE", payload);
    }
    Bytes file = {'A', 'F', 'L', '2', 'C', 'H', 'N', 'K'};
    put32(file, 1);
    put32(file, 0);
    const Bytes tree = chunk("FOLD", "MTRE", node);
    file.insert(file.end(), tree.begin(), tree.end());
    return file;
}

TEST(MotionTreeRead, FuzzSeedsAreTheWritersFolders)
{
    MotionTree sample;
    BuildSample(sample);
    // These bytes come from the helpers above, so a change to BuildSample, TransitionOfVersion,
    // NestedNodes or the writer changes what is handed to the seed check.
    testsupport::CheckFuzzSeeds(
        "fuzz_motiontree",
        {{"sample.mtre", WriteTree(sample)},
         {"version1.mtre", TransitionOfVersion(1, MotionTree::kAnim, 0.5f, 0.5f)},
         {"nested.mtre", NestedNodes(8)}});
}

TEST(MotionTreeRead, NestingIsBounded)
{
    {
        MotionTree tree;
        // Forty folders make exactly 40 nodes, so the outermost 'NODE' folder is the root itself
        // and not a child of it. The chain gives node 39 the parent 38.
        ReadTree(NestedNodes(40), tree);
        tree.Rebuild();
        EXPECT_EQ(tree.GetNodeCount(), 40u);
        EXPECT_EQ(tree.GetParent(39), 38);
        EXPECT_FLOAT_EQ(tree.GetNode(39)->weight, 1.0f) << "version 1 'INFO' holds no weight";
    }
    for (const int depth : {ra::kMaxMotionNodeDepth + 1, 200})
    {
        MotionTree tree;
        EXPECT_THROW(ReadTree(NestedNodes(depth), tree), std::runtime_error) << depth;
    }
}

TEST(MotionTreeRead, DamagedFilesAreReadErrors)
{
    MotionTree built;
    BuildSample(built);
    const Bytes bytes = WriteTree(built);
    // Tries each shorter prefix, from 0 bytes to one byte less than the whole. The full length is
    // left out because it reads without error. A new tree per step keeps what a broken read left
    // behind out of the next.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        MotionTree tree;
        EXPECT_THROW(ReadTree(cut, tree), std::runtime_error) << length;
    }

    // The 'INFO' and 'MOTN' chunks are complete, so 'JUNK' is the one thing the reader can object
    // to, and the exact message shows that it stopped there.
    const Bytes foreign = WriteWith(
        [](fs::Chunky& chunky)
        {
            chunky.WriteFolderChunk("MTRE", 3);
            chunky.WriteFolderChunk("NODE", 1);
            chunky.WriteDataChunk("INFO", 2);
            chunky.GetAdapter().WriteInt32(MotionTreeNode::kGroup);
            chunky.GetAdapter().WriteUInt8(0);
            chunky.GetAdapter().WriteFloat(1.0f);
            chunky.PopChunk();
            ra::WriteMotionChunk(chunky, ra::MotionReference());
            chunky.WriteDataChunk("JUNK", 1);
            chunky.PopChunk();
            chunky.PopChunk();
            chunky.PopChunk();
        });
    MotionTree tree;
    try
    {
        ReadTree(foreign, tree);
        ADD_FAILURE() << "a foreign chunk in a node folder is read";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Unknown chunk encountered in recursive motion tree load!");
    }
}

TEST(MotionTreeNodeCells, CopiesAreDeepAndEveryCellReturns)
{
    ra::MotionTreeNodePool& pool = ra::MotionTreeNodePool::Instance();
    // Both counts are taken before any node of this test exists; the inner scope destroys them all
    // before the counts are compared again.
    const size_t blocks = pool.GetBlockCount();
    const size_t free = pool.GetFreeCount();
    {
        MotionTreeNode parent = Node("combat", MotionTreeNode::kGroup);
        parent.AppendChild(Node("fire", MotionTreeNode::kMotion, "units\\fire"))
            .AppendChild(Node("deep", MotionTreeNode::kMotion));
        parent.AppendChild(Node("aim", MotionTreeNode::kMotion));
        MotionTreeNode copy(parent);
        ASSERT_EQ(ra::CountDescendants(copy), 3u);
        EXPECT_NE(copy.GetChild(0), parent.GetChild(0)) << "children are copied, not shared";
        copy.GetChild(0)->GetChild(0)->name = Key("changed");
        EXPECT_EQ(parent.GetChild(0)->GetChild(0)->name, Key("deep"));

        MotionTreeNode target = Node("other", MotionTreeNode::kGroup);
        target.AppendChild(Node("gone", MotionTreeNode::kMotion));
        // The old child gone has to be dropped by the assignment, leaving copies of the two
        // children of parent, fire and aim.
        target = parent;
        EXPECT_EQ(target.name, Key("combat"));
        ASSERT_EQ(target.GetChildCount(), 2u);
        EXPECT_EQ(target.GetChild(1)->name, Key("aim"));
        const MotionTreeNode& same = target;
        // Self-assignment through an alias: an assignment that dropped its own children before
        // copying would lose them. The count stays at 4, combat with its three descendants.
        target = same;
        EXPECT_EQ(ra::CountNodes(target), 4u);
    }
    // The free count is only comparable while the pool has not grown: a new block brings cells
    // that were not there at the start.
    if (pool.GetBlockCount() == blocks)
    {
        EXPECT_EQ(pool.GetFreeCount(), free);
    }
}

// Weapon sets: the root's children, each checked for motions of one animation group.
TEST(MotionTreeWeaponSets, OneMessagePerMotionOfAnotherGroup)
{
    struct Case
    {
        const char* what;
        std::function<void(MotionTree&)> build;
        size_t messages;
    };
    auto set = [](MotionTree& tree, const std::vector<MotionTreeNode>& sets)
    {
        MotionTreeNode root;
        for (const MotionTreeNode& weaponSet : sets)
        {
            root.AppendChild(weaponSet);
        }
        tree.SetHierarchy(root);
    };
    auto group = [](const char* name, const std::vector<MotionTreeNode>& children)
    {
        MotionTreeNode node = Node(name, MotionTreeNode::kGroup);
        for (const MotionTreeNode& child : children)
        {
            node.AppendChild(child);
        }
        return node;
    };
    // The first motion directly under a set fixes its group, and a later one from another group
    // costs a message. In the first row rifle\idle fixes rifle, so pistol\reload is reported,
    // while the pistol set is judged by itself. In the third row low\aim lies in a sub-group and
    // neither fixes the group for rifle\idle nor counts against it.
    const Case cases[] = {
        {"a later motion of group B",
         [&](MotionTree& tree)
         {
             set(tree, {group("rifle", {Node("idle", MotionTreeNode::kMotion, "rifle\\idle"),
                                        Node("fire", MotionTreeNode::kMotion, "rifle\\fire"),
                                        Node("reload", MotionTreeNode::kMotion, "pistol\\reload")}),
                        group("pistol", {Node("draw", MotionTreeNode::kMotion, "pistol\\draw")})});
         },
         1},
        {"empty motions",
         [&](MotionTree& tree)
         {
             set(tree, {group("rifle", {Node("idle", MotionTreeNode::kMotion, "rifle\\idle"),
                                        Node("none", MotionTreeNode::kMotion)})});
         },
         0},
        {"what a sub-group learns stays there",
         [&](MotionTree& tree)
         {
             set(tree, {group("rifle",
                              {group("crouch", {Node("aim", MotionTreeNode::kMotion, "low\\aim")}),
                               Node("idle", MotionTreeNode::kMotion, "rifle\\idle")})});
         },
         0},
        {"an Anim transition's motion",
         [&](MotionTree& tree)
         {
             set(tree, {group("rifle", {Node("idle", MotionTreeNode::kMotion, "rifle\\idle"),
                                        Node("fire", MotionTreeNode::kMotion, "rifle\\fire")})});
             MotionTree::TransitionInfo anim =
                 Transition(MotionTree::kAnim, "rifle|idle", "rifle|fire");
             anim.motion.SetMotionName("pistol\\draw");
             tree.AddTransition(anim);
             // The same foreign motion on a Linear transition adds no message, so the total stays
             // at the 2 caused by the Anim one.
             MotionTree::TransitionInfo linear = anim;
             linear.kind = MotionTree::kLinear;
             tree.AddTransition(linear);
         },
         2},  // once leaving idle, once arriving at fire
    };
    ra::RenderModel model;
    model.SetName("art\\troops\\soldier");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MotionTree tree;
        c.build(tree);
        tree.Rebuild();
        // Opened after the rebuild, so the count covers the messages of the validation alone.
        testsupport::ContentCapture content;
        EXPECT_EQ(tree.ValidateWeaponSets(model), c.messages == 0);
        EXPECT_EQ(content.Count("WeaponSet <"), c.messages);
    }

    MotionTree tree;
    cases[0].build(tree);
    tree.Rebuild();
    testsupport::ContentCapture content;
    tree.ValidateWeaponSets(model);
    EXPECT_EQ(content.Count("art\\troops\\soldier"), 1u);
    EXPECT_EQ(content.Count("WeaponSet <rifle> has a motion tree node <reload> with a motion "
                            "anim <pistol\\reload> which comes from the group <pistol> when it "
                            "should be coming from <rifle>"),
              1u);

    MotionTree empty;
    EXPECT_TRUE(empty.ValidateWeaponSets(model)) << "no node table: valid";
}

TEST(MotionTreeResolve, MotionsOfNodesAndTransitions)
{
    testsupport::AnimData data({{"units", {{"idle", 2.0f}, {"fire", 0.4f}}}});
    auto animator = std::make_unique<Havok::HavokAnimator>("motion_tree_resolve");
    animator->EditGroups() = data.Get()->GetGroups();
    const Inv::RefBase reference(Inv::Warehouse::Instance().AddHiddenResource(
        animator.release(), Havok::HavokAnimatorTypeInfo::Instance()));

    MotionTree tree;
    BuildSample(tree);
    // Becomes transition 4, an Anim transition with no motion name, which resolving has to get
    // through. The next one becomes 5 and is the one checked at the end.
    tree.AddTransition(Transition(MotionTree::kAnim, "idle", "pick"));
    MotionTree::TransitionInfo fire = Transition(MotionTree::kAnim, "idle", "pick");
    fire.motion.SetMotionName("units\\fire");
    tree.AddTransition(fire);
    tree.Rebuild();
    // The bag passed is empty, so lengths can come only from the animator: idle 2.0 and fire 0.4.
    // It is a temporary that ends with this statement.
    tree.ResolveMotions(reference, ra::ObjectBag());
    EXPECT_FLOAT_EQ(tree.GetNode(1)->motion.length, 2.0f);
    EXPECT_FLOAT_EQ(tree.GetNode(3)->motion.length, 0.4f);
    EXPECT_FLOAT_EQ(tree.GetNode(5)->motion.length, 0.0f) << "units\\a is not in the data";
    EXPECT_FLOAT_EQ(tree.GetTransitionInfo(5).motion.length, 0.4f);
}

TEST(MotionTreeAccess, IndicesOutsideTheTablesAreFatal)
{
    MotionTree tree;
    BuildSample(tree);
    tree.Rebuild();
    const MotionTree& built = tree;
    // Turns a fatal stop into an exception for the rest of the scope, so the loop can catch it and
    // go on to the next row.
    dbFatal::ScopedThrowingHandler fatal;
    struct Case
    {
        const char* message;
        std::function<void()> call;
    };
    // The indices sit just outside the sample's tables: six nodes make 5 the last one, four
    // transitions make 3 the last, combat has one child, and idle has three transitions, so 3 is
    // one too many. The last row calls the node's own accessor, where the root has three children.
    // The lambdas run only when called inside the try.
    const Case cases[] = {
        {"Invalid node index.", [&] { built.GetNode(-1); }},
        {"Invalid node index.", [&] { built.GetNode(6); }},
        {"Invalid node index.", [&] { built.GetNodeName(6); }},
        {"Invalid parent index.", [&] { built.GetParent(-1); }},
        {"Invalid parent index.", [&] { built.GetChild(6, 0); }},
        {"Invalid child index.", [&] { built.GetChild(2, 1); }},
        {"Invalid parent index.", [&] { built.GetChildCount(6); }},
        {"Invalid node index.", [&] { built.GetTransitionCount(6); }},
        {"Invalid node index.", [&] { built.GetTransition(-1, 0); }},
        {"Invalid trans index.", [&] { built.GetTransition(1, 3); }},
        {"Invalid MotionTree::TransitionInfo index.", [&] { built.GetTransitionInfo(4); }},
        {"Invalid MotionTreeNode index.", [&] { built.GetChild(3u); }},
    };
    for (const Case& c : cases)
    {
        try
        {
            c.call();
            ADD_FAILURE() << "no stop for " << c.message;
        }
        catch (const dbFatal::FatalException& stop)
        {
            EXPECT_NE(std::string(stop.what()).find(c.message), std::string::npos) << stop.what();
        }
    }
}
}  // namespace
