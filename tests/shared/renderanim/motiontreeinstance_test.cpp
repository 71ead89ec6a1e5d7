// The motion-tree instance over small trees built through the node API: how nodes start
// (groups, random choices, marked and watched nodes), how transitions blend the old state out
// and the new one in (cut, fades, transition animations, phase sync), how a node is left
// (conditional and global transitions, the end of a "once" motion, path transitions into a
// sibling subtree) and the fatal index check.
#include "shared/renderanim/motiontreeinstance.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/debug/fatalhandler.h"
#include "engine/util/random.h"
#include "shared/dataconditionaction/dcadata.h"
#include "shared/dataconditionaction/dcamodeldata.h"

namespace
{
using ra::MotionTree;
using ra::MotionTreeNode;
using ra::PlayState;

Dictionary::Key Name(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

MotionTreeNode Node(const char* name, int32_t kind)
{
    MotionTreeNode node;
    node.name = Name(name);
    node.kind = kind;
    return node;
}

ra::MotionReference Motion(const char* name, float length, int32_t playMode = 2)
{
    ra::MotionReference motion;
    motion.SetMotionName(name);
    motion.length = length;
    motion.playMode = playMode;
    return motion;
}

MotionTreeNode MotionNode(const char* name, float length, int32_t playMode = 2)
{
    MotionTreeNode node = Node(name, MotionTreeNode::kMotion);
    node.motion = Motion(name, length, playMode);
    return node;
}

// The variable compared with the value (Equal unless said).
dca::ConditionBP When(const char* variable, float value, dca::CompareOp op = dca::CompareOp::Equal)
{
    dca::SubCondition sub;
    sub.type = dca::SubConditionType::VariableCompare;
    sub.name = dca::GetKey(variable);
    sub.value = value;
    sub.op = static_cast<int32_t>(op);
    return {sub};
}

MotionTree::TransitionInfo Transition(const char* from, const char* to, int32_t kind, float time,
                                      dca::ConditionBP condition = {})
{
    MotionTree::TransitionInfo info;
    info.kind = kind;
    info.time = time;
    info.secondTime = time;
    info.fromNode = from[0] != '\0' ? Name(from) : Dictionary::Key::INVALID;
    info.toNode = to[0] != '\0' ? Name(to) : Dictionary::Key::INVALID;
    info.condition = std::move(condition);
    return info;
}

// A tree with its instance started as the model instance starts it. The variables "speed",
// "armed" and "firing" are declared, all 0.
class TreeFixture
{
public:
    TreeFixture(const MotionTreeNode& root, const std::vector<MotionTree::TransitionInfo>& moves)
    {
        for (const char* name : {"speed", "armed", "firing"})
        {
            m_data.data.AddVariable(dca::GetKey(name));
        }
        m_tree.SetHierarchy(root);
        for (const MotionTree::TransitionInfo& move : moves)
        {
            m_tree.AddTransition(move);
        }
        m_tree.SetData(&m_data);
        m_tree.Rebuild();
        m_variables = std::make_unique<dca::Data>(m_data.data);
        m_list = std::make_unique<ra::PlayList>(m_variables.get());
        m_instance = std::make_unique<ra::MotionTreeInstance>(m_tree, m_variables.get(), *m_list);
        m_variables->Register(*m_instance);
        Start();
    }
    ~TreeFixture()
    {
        m_instance->ClearActive();
        m_instance.reset();
        m_list.reset();
    }

    void Start()
    {
        m_instance->ClearActive();
        m_instance->ResetEnableBits();
        m_instance->PrepareRandomChoices();
        m_instance->StartRoots();
    }

    int32_t Index(const char* path) const { return m_tree.FindNode(Name(path)); }
    void Set(const char* variable, float value)
    {
        m_variables->SetVariable(dca::GetKey(variable), value);
    }
    // The live states playing `name`, in list order (dead ones waiting for removal skipped).
    std::vector<PlayState*> States(const char* name) const
    {
        std::vector<PlayState*> found;
        for (const auto& [handle, state] : *m_list)
        {
            if (state->description.motionName == Name(name) &&
                state->lifeState != PlayState::kLifeDead)
            {
                found.push_back(state);
            }
        }
        return found;
    }
    // The weight of the one live state of `name`; -1 when there is none.
    float Weight(const char* name) const
    {
        const std::vector<PlayState*> states = States(name);
        EXPECT_LE(states.size(), 1u) << name;
        return states.empty() ? -1.0f : states.front()->weight;
    }

    ra::MotionTreeInstance& Instance() { return *m_instance; }
    ra::PlayList& List() { return *m_list; }

private:
    dca::ModelData m_data;
    MotionTree m_tree;
    std::unique_ptr<dca::Data> m_variables;
    std::unique_ptr<ra::PlayList> m_list;
    std::unique_ptr<ra::MotionTreeInstance> m_instance;
};

TEST(MotionTreeInstanceStart, GroupsRandomChoicesAndMarkedNodes)
{
    // root: idle (marked), locked (a group whose only child is disabled), pick (a random
    // choice of a and b), both (a marked group whose marked first child would start twice).
    MotionTreeNode root = Node("", MotionTreeNode::kGroup);
    MotionTreeNode idle = MotionNode("idle", 2.0f);
    idle.marked = true;
    root.AppendChild(idle);
    MotionTreeNode locked = Node("locked", MotionTreeNode::kGroup);
    MotionTreeNode shut = MotionNode("shut", 1.0f);
    shut.condition = When("armed", 1.0f);
    locked.AppendChild(shut);
    root.AppendChild(locked);
    MotionTreeNode pick = Node("pick", MotionTreeNode::kRandom);
    pick.AppendChild(MotionNode("a", 1.0f));
    pick.AppendChild(MotionNode("b", 1.0f));
    root.AppendChild(pick);
    MotionTreeNode both = Node("both", MotionTreeNode::kGroup);
    both.marked = true;
    MotionTreeNode first = MotionNode("first", 1.0f);
    first.marked = true;
    both.AppendChild(first);
    root.AppendChild(both);
    TreeFixture f(root, {});
    ra::MotionTreeInstance& mti = f.Instance();

    // Marked nodes started: idle at priority -its index; "first" once, though both the group
    // and its own mark start it.
    ASSERT_EQ(f.States("idle").size(), 1u);
    EXPECT_EQ(f.List().begin()->first.priority, -static_cast<float>(f.Index("idle")));
    f.List().Advance(0.0f);
    EXPECT_EQ(f.States("first").size(), 1u);
    EXPECT_EQ(f.List().GetCount(), 2u);

    // A group whose children are all disabled is active by itself with the null handle.
    const int32_t group = f.Index("locked");
    PlayState* made = nullptr;
    EXPECT_TRUE(mti.StartNode(group, &made));
    EXPECT_EQ(made, nullptr);
    EXPECT_TRUE(mti.IsActive(group));
    ASSERT_FALSE(mti.GetActiveNodes().empty());
    EXPECT_EQ(mti.GetActiveNodes().back().node, group);
    EXPECT_TRUE(mti.GetActiveNodes().back().handle.IsNull());
    EXPECT_FALSE(mti.StartNode(group, &made));

    // Two enabled children of weight 1: whichever comes first, the other comes next (and the
    // accumulators are back at 0 after the pair).
    const int32_t random = f.Index("pick");
    for (uint32_t seed = 1; seed <= 16; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ra::GetMotionTreeRandom().SetSeed(seed);
        mti.PrepareRandomChoices();
        for (int pair = 0; pair < 4; ++pair)
        {
            const int32_t chosen = mti.PickRandomChild(random);
            const int32_t next = mti.PickRandomChild(random);
            EXPECT_NE(chosen, -1);
            EXPECT_NE(next, -1);
            EXPECT_NE(next, chosen);
        }
    }
    // Starting the choice starts the picked child; a node without children picks nothing.
    EXPECT_TRUE(mti.StartNode(random, &made));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->description.motionName == Name("a") ||
                made->description.motionName == Name("b"));
    EXPECT_EQ(mti.PickRandomChild(f.Index("idle")), -1);
}

TEST(MotionTreeInstanceStart, AWatchedMarkedNodeRestartsTheTreeWhenItsConditionChanges)
{
    MotionTreeNode root = Node("", MotionTreeNode::kGroup);
    MotionTreeNode idle = MotionNode("idle", 2.0f);
    idle.marked = true;
    root.AppendChild(idle);
    MotionTreeNode guard = MotionNode("guard", 1.0f);
    guard.marked = true;
    guard.condition = When("armed", 1.0f);
    root.AppendChild(guard);
    TreeFixture f(root, {});

    ASSERT_EQ(f.Instance().GetWatchList().size(), 1u);
    EXPECT_EQ(f.Instance().GetWatchList()[0].second, 0);
    EXPECT_TRUE(f.States("guard").empty());
    const PlayState* before = f.States("idle").at(0);

    f.Set("armed", 1.0f);
    EXPECT_EQ(f.States("guard").size(), 1u);
    ASSERT_EQ(f.States("idle").size(), 1u);
    EXPECT_NE(f.States("idle")[0], before);  // the tree started again
    ASSERT_EQ(f.Instance().GetWatchList().size(), 1u);
    EXPECT_EQ(f.Instance().GetWatchList()[0].second, 1);
}

// idle (marked, 1 s) -> walk (2 s) when speed reaches 0.5, by the kind of the row; "Anim"
// plays "wave" between them.
struct BlendCase
{
    const char* label;
    int32_t kind;
    float time;
    float secondTime;
    float waveLength;
    bool sync;
    float before;  // seconds idle plays before the change
    struct Step
    {
        float seconds;
        float idle, walk, wave;  // weights; -1: no live state
    };
    std::vector<Step> steps;
    float walkTimeAtStart;
};

TEST(MotionTreeInstanceTransition, BlendsByKind)
{
    const std::vector<BlendCase> cases = {
        // A cut: the old state is killed at once and leaves at the next advance.
        {"Step", MotionTree::kStep, 0.5f, 0.5f, 0.0f, false, 0.0f, {{0.1f, -1, 1, -1}}, 0.0f},
        {"Linear 0.5 s",
         MotionTree::kLinear,
         0.5f,
         0.5f,
         0.0f,
         false,
         0.0f,
         {{0.25f, 0.5f, 0.5f, -1}, {0.25f, -1, 1, -1}},
         0.0f},
        // Fades 0.2 and 0.3 scaled into the 0.4 s of the animation: 0.16 in, 0.24 out, no
        // hold; the old state is cut when the fade-in ends, the new one waits at weight 0.
        {"Anim 0.2/0.3 over 0.4 s",
         MotionTree::kAnim,
         0.2f,
         0.3f,
         0.4f,
         false,
         0.0f,
         {{0.08f, 1, 0, 0.5f}, {0.14f, -1, -2, 0.75f}, {0.2f, -1, 1, -1}},
         0.0f},
        // The new state goes on at the phase of the old: 0.5 of 1 s is 1.0 of 2 s.
        {"Linear synchronised",
         MotionTree::kLinear,
         0.5f,
         0.5f,
         0.0f,
         true,
         0.5f,
         {{0.25f, 0.5f, 0.5f, -1}},
         1.0f},
    };
    for (const BlendCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        MotionTreeNode root = Node("", MotionTreeNode::kGroup);
        MotionTreeNode idle = MotionNode("idle", 1.0f);
        idle.marked = true;
        root.AppendChild(idle);
        root.AppendChild(MotionNode("walk", 2.0f));
        MotionTree::TransitionInfo move = Transition(
            "idle", "walk", c.kind, c.time, When("speed", 0.5f, dca::CompareOp::GreaterEqual));
        move.secondTime = c.secondTime;
        move.sync = c.sync;
        if (c.waveLength > 0.0f)
        {
            move.motion = Motion("wave", c.waveLength, 0);
        }
        TreeFixture f(root, {move});
        if (c.before > 0.0f)
        {
            f.List().Advance(c.before);
        }

        f.Set("speed", 1.0f);
        EXPECT_TRUE(f.Instance().IsActive(f.Index("walk")));
        EXPECT_FALSE(f.Instance().IsActive(f.Index("idle")));
        ASSERT_EQ(f.States("walk").size(), 1u);
        EXPECT_FLOAT_EQ(f.States("walk")[0]->time, c.walkTimeAtStart);
        if (c.waveLength > 0.0f)
        {
            // Just above both nodes: 0.25 - the lower index.
            EXPECT_EQ(f.List().begin()->first.priority, 0.25f - 1.0f);
        }
        for (const BlendCase::Step& step : c.steps)
        {
            f.List().Advance(step.seconds);
            EXPECT_NEAR(f.Weight("idle"), step.idle, 1e-4f);
            if (step.walk >= -1.0f)
            {
                EXPECT_NEAR(f.Weight("walk"), step.walk, 1e-4f);
            }
            EXPECT_NEAR(f.Weight("wave"), step.wave, 1e-4f);
        }
    }
}

TEST(MotionTreeInstanceTransition, GlobalTransitionsAndTheEndOfAOnceMotion)
{
    // idle (marked); fire (once, 0.4 s) when firing is 1, back to idle with a Linear 0.2 s
    // when it ends; alarm from anywhere when armed is 1.
    MotionTreeNode root = Node("", MotionTreeNode::kGroup);
    MotionTreeNode idle = MotionNode("idle", 2.0f);
    idle.marked = true;
    root.AppendChild(idle);
    root.AppendChild(MotionNode("fire", 0.4f, 0));
    root.AppendChild(MotionNode("alarm", 1.0f));
    TreeFixture f(root, {Transition("idle", "fire", MotionTree::kStep, 0.0f, When("firing", 1.0f)),
                         Transition("fire", "idle", MotionTree::kLinear, 0.2f),
                         Transition("", "alarm", MotionTree::kStep, 0.0f, When("armed", 1.0f))});
    ra::MotionTreeInstance& mti = f.Instance();

    // A transition without a source fires at once; idle plays on. Not again while its target
    // is active.
    f.Set("armed", 1.0f);
    EXPECT_EQ(f.States("alarm").size(), 1u);
    EXPECT_EQ(f.States("idle").size(), 1u);
    f.Set("armed", 0.0f);
    f.Set("armed", 1.0f);
    EXPECT_EQ(f.States("alarm").size(), 1u);

    // The end of "fire" leaves the node through its unconditional transition: fire fades
    // out (standing still, exiting) while idle fades in.
    f.Set("firing", 1.0f);
    EXPECT_FALSE(mti.IsTransitionEnabled(0));  // used up when taken
    EXPECT_TRUE(f.States("idle").empty());
    f.List().Advance(0.5f);
    EXPECT_FALSE(mti.IsActive(f.Index("fire")));
    EXPECT_TRUE(mti.IsActive(f.Index("idle")));
    ASSERT_EQ(f.States("fire").size(), 1u);
    EXPECT_EQ(f.States("fire")[0]->lifeState, PlayState::kLifeExiting);
    EXPECT_FLOAT_EQ(f.States("fire")[0]->time, 0.4f);
    f.List().Advance(0.1f);
    EXPECT_NEAR(f.Weight("fire"), 0.5f, 1e-4f);
    EXPECT_NEAR(f.Weight("idle"), 0.5f, 1e-4f);
    f.List().Advance(0.2f);
    EXPECT_TRUE(f.States("fire").empty());
    EXPECT_NEAR(f.Weight("idle"), 1.0f, 1e-4f);
}

TEST(MotionTreeInstanceTransition, AGroupsTransitionLeavesTheNodePlayingInIt)
{
    // combat (a group) holds aim (marked); combat -> idle when speed reaches 0.5.
    MotionTreeNode root = Node("", MotionTreeNode::kGroup);
    root.AppendChild(MotionNode("idle", 1.0f));
    MotionTreeNode combat = Node("combat", MotionTreeNode::kGroup);
    MotionTreeNode aim = MotionNode("aim", 1.0f);
    aim.marked = true;
    combat.AppendChild(aim);
    root.AppendChild(combat);
    TreeFixture f(root, {Transition("combat", "idle", MotionTree::kStep, 0.0f,
                                    When("speed", 0.5f, dca::CompareOp::GreaterEqual))});
    ASSERT_EQ(f.States("aim").size(), 1u);

    f.Set("speed", 1.0f);
    EXPECT_TRUE(f.States("aim").empty());
    EXPECT_FALSE(f.Instance().IsActive(f.Index("combat|aim")));
    EXPECT_EQ(f.States("idle").size(), 1u);
}

// unarmed (group, armed 0) holds idle; armed (group, armed 1) holds aim. Arming blocks
// unarmed, so idle is left through the path to aim: the path transition unarmed -> armed when
// there is one, else a cut.
TEST(MotionTreeInstanceTransition, ABlockedGroupIsLeftAlongThePathToItsSibling)
{
    for (const bool withPath : {true, false})
    {
        SCOPED_TRACE(withPath ? "path transition" : "no path transition");
        MotionTreeNode root = Node("", MotionTreeNode::kGroup);
        MotionTreeNode unarmed = Node("unarmed", MotionTreeNode::kGroup);
        unarmed.condition = When("armed", 0.0f);
        MotionTreeNode idle = MotionNode("idle", 1.0f);
        idle.marked = true;
        unarmed.AppendChild(idle);
        root.AppendChild(unarmed);
        MotionTreeNode armed = Node("armed", MotionTreeNode::kGroup);
        armed.condition = When("armed", 1.0f);
        armed.AppendChild(MotionNode("aim", 1.0f));
        root.AppendChild(armed);
        std::vector<MotionTree::TransitionInfo> moves;
        if (withPath)
        {
            MotionTree::TransitionInfo path =
                Transition("unarmed", "armed", MotionTree::kLinear, 0.4f);
            path.extra = 1;
            moves.push_back(path);
        }
        TreeFixture f(root, moves);
        ASSERT_EQ(f.States("idle").size(), 1u);

        f.Set("armed", 1.0f);
        EXPECT_TRUE(f.Instance().IsActive(f.Index("armed|aim")));
        EXPECT_FALSE(f.Instance().IsActive(f.Index("unarmed|idle")));
        f.List().Advance(0.1f);
        EXPECT_NEAR(f.Weight("aim"), withPath ? 0.25f : 1.0f, 1e-4f);
        EXPECT_NEAR(f.Weight("idle"), withPath ? 0.75f : -1.0f, 1e-4f);
    }
}

TEST(MotionTreeInstanceFatal, LeaveNodeOutsideTheNodes)
{
    MotionTreeNode root = Node("", MotionTreeNode::kGroup);
    root.AppendChild(MotionNode("idle", 1.0f));
    TreeFixture f(root, {});
    dbFatal::ScopedThrowingHandler fatal;
    const struct
    {
        int32_t index;
        const char* message;
    } cases[] = {{2, "Invalid MotionTree index [2]"}, {-1, "Invalid MotionTree index [-1]"}};
    for (const auto& c : cases)
    {
        try
        {
            f.Instance().LeaveNode(c.index);
            ADD_FAILURE() << "index " << c.index;
        }
        catch (const dbFatal::FatalException& error)
        {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}
}  // namespace
