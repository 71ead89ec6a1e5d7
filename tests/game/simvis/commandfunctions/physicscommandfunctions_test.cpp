// The physics commands: the reading of their numbers and points, the explosions they add to the
// visual physics world, the motion-type choice, the rule that with the setting "Physics" 0 (no
// world) or suppressed they do nothing, and their registration.
#include "game/simvis/commandfunctions/physicscommandfunctions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/util/systemconfig.h"
#include "game/simvis/animatordcacontext.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/visualphysics.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "support/contentcapture.h"
#include "support/tracecapture.h"

namespace
{
// Records the physics operations the commands call.
class PhysicsRecordingVisual final : public AnimatorVisual
{
public:
    // The visual is built without a real model or scene. The tests judge the commands by the calls
    // recorded here and by the world's count of phantoms.
    PhysicsRecordingVisual() : AnimatorVisual(-1, Inv::RefBase(), Math::Matrix43f::Identity(), 1u)
    {
    }
    // The overrides append a line of text instead of acting on a rig, so one vector shows which
    // operations ran, with what name and in what order. Adding the rig "arm" leaves "add arm".
    void AddRigAction(Dictionary::Key name) override { Note("add", name); }
    void SubtractRigAction(Dictionary::Key name) override { Note("subtract", name); }
    void TransitionRig(Dictionary::Key name) override { Note("transition", name); }
    // The type's number goes into the text before the key, so type 2 for "spine" is recorded as
    // "motion 2 spine".
    void SetRigMotionType(Dictionary::Key entity, int32_t type) override
    {
        Note("motion " + std::to_string(type), entity);
    }
    void RagdollBegin() override { calls.push_back("begin"); }
    void RagdollEnd() override { calls.push_back("end"); }
    // Null stands for no new visual, so the command has to cope with getting nothing back.
    AnimatorVisual* RagdollAndOrphan() override
    {
        calls.push_back("ragdoll_and_orphan");
        return nullptr;
    }
    // This operation takes dca keys, so its text is built here instead of in Note, which looks
    // keys up in the Dictionary and handles invalid ones.
    AnimatorVisual* OrphanToAnimatorAndTransition(dca::Key name, dca::Key rig) override
    {
        calls.push_back(std::string("orphan ") + dca::GetString(name) + " " + dca::GetString(rig));
        return nullptr;
    }

    // Calls pile up in order until a test clears them. Tests that compare the whole vector more
    // than once must clear it in between.
    std::vector<std::string> calls;

private:
    // Validity is checked before the lookup, so a key that names nothing is written as "<invalid>"
    // and the expected lists can tell it from a real name.
    void Note(const std::string& what, Dictionary::Key key)
    {
        const char* text = key.IsValid() ? Dictionary::Instance().GetString(key) : "<invalid>";
        calls.push_back(what + " " + text);
    }
};

// Builds a command from plain texts. A null text becomes the invalid key while "" goes through
// GetKey, so a case can give an absent argument, an empty one, or a list that is simply too short.
// The second key of an argument stays invalid.
dca::ActionCommand Command(const std::vector<const char*>& arguments)
{
    dca::ActionCommand command;
    for (const char* text : arguments)
    {
        command.arguments.push_back(
            {text != nullptr ? dca::GetKey(text) : dca::Key::INVALID, dca::Key::INVALID});
    }
    return command;
}

// Gives a test fresh settings and a recording visual, but no world: a test starts one itself, so
// that the setting 0 can be tried too. The visual is a member and is therefore destroyed after
// TearDown, when the world has already stopped.
class PhysicsCommandTest : public testing::Test
{
protected:
    void SetUp() override { SystemConfig::Initialize(); }
    void TearDown() override
    {
        // The world is stopped first, while the settings still exist; SetUp and TearDown thus nest
        // as settings outside, world inside.
        SimVis::StopPhysics();
        SystemConfig::Shutdown();
    }
    static void SetPhysics(int32_t value)
    {
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("Physics"), value);
    }
    // The setting must be nonzero before StartPhysics, since 0 means no world. The callback
    // accepts the settings unchanged. A failed assertion here leaves this helper but not the
    // calling test.
    void StartWorld()
    {
        SetPhysics(2);
        ASSERT_TRUE(SimVis::StartPhysics([](Phy::PhysicsSettings&) { return true; }));
    }
    // Makes a new function object for the call, so an option byte set for one command can't leak
    // into the next. Option 1 suppresses the command, 0 lets it act. The command runs in the
    // context of m_visual, so its effects show up in m_visual.calls or in Impulses().
    void Run(const char* name, const std::vector<const char*>& arguments, uint8_t option = 0)
    {
        const std::unique_ptr<dca::CommandFunction> function =
            SimVis::MakePhysicsCommandFunction(name);
        ASSERT_NE(function, nullptr) << name;
        function->SetByteOption(option);
        const dca::ActionCommand command = Command(arguments);
        AnimatorDCAContext& context = m_visual.GetDCAContext();
        function->Execute({&command, &context, nullptr}, 0.0f, context, nullptr);
    }
    // An explosion shows as one more phantom owned by the world. Without a world the count is 0,
    // so this can be called with the setting 0 as well. The count grows through a test, which is
    // why the cases compare it with a value taken just before.
    static size_t Impulses()
    {
        Phy::World* world = Phy::GetCurrentWorld();
        return world != nullptr ? world->GetOwnedPhantomCount() : 0;
    }

    PhysicsRecordingVisual m_visual;
};

TEST(PhysicsCommandParsing, PointsParseAlikeWhateverTheirSeparators)
{
    struct Case
    {
        std::string text;
        bool parses;
    };
    // With this padding the text is 606 characters long (3 + 300 + 2 + 300 + 1), so a parser that
    // cut the text at a short fixed length would lose the later numbers.
    const std::string longPadding(300, ' ');
    // Commas, blanks and tabs count as separators in any mix and number: the doubled comma in
    // "1.5,, -2" does not make an empty coordinate. Two numbers, a word in place of one, or an
    // empty text give no point at all instead of a partly filled one.
    const std::vector<Case> cases = {
        {"1.5, -2, 3", true},
        {"1.5,-2,3", true},
        {"1.5 \t-2\t3", true},
        {"  1.5,, -2 ,\t3  ", true},
        {"1.5" + longPadding + "-2" + longPadding + "3", true},
        {"1.5, -2", false},
        {"1.5, x, 3", false},
        {"", false},
    };
    for (const Case& c : cases)
    {
        const std::optional<Math::Vector3f> point = SimVis::ParsePhysicsPoint(c.text);
        // This has to be a fatal assertion, because the lines below dereference the point and
        // would read an empty optional if parsing had failed.
        ASSERT_EQ(point.has_value(), c.parses) << "'" << c.text << "'";
        if (c.parses)
        {
            EXPECT_EQ(point->x, 1.5f);
            EXPECT_EQ(point->y, -2.0f);
            EXPECT_EQ(point->z, 3.0f);
        }
    }
    // Leading blanks and a plus sign are accepted and reading stops at the first character that
    // can't belong to the number, so "  +2.25rest" is 2.25. A text with no number at its start
    // gives no value, which keeps it apart from a real 0.
    EXPECT_EQ(SimVis::ParsePhysicsNumber("  +2.25rest"), 2.25f);
    EXPECT_FALSE(SimVis::ParsePhysicsNumber("abc").has_value());
    EXPECT_FALSE(SimVis::ParsePhysicsNumber("").has_value());
}

TEST_F(PhysicsCommandTest, SphereExplosionsAddAnImpulseOnlyWhenEveryParameterReads)
{
    StartWorld();
    struct Case
    {
        std::vector<const char*> arguments;
        const char* trace;  // null: the impulse is added
    };
    // The failing rows spoil one parameter at a time, and the trace names it. The center has two
    // forms: "1, 2" is present but unreadable and is reported as [center], while an empty or
    // absent center is reported without a parameter name. The last row leaves out the fourth
    // argument, which counts as unreadable, not as a default.
    const std::vector<Case> cases = {
        {{"1, 2, 3", "4", "10", "1"}, nullptr},
        {{"1,2,3", "4", "10", "1"}, nullptr},
        {{"1 \t2\t3", "4", "10", "1"}, nullptr},
        {{"1, 2", "4", "10", "1"}, "Physics sphere explosion [center]:"},
        {{"", "4", "10", "1"}, "Physics sphere explosion:"},
        {{nullptr, "4", "10", "1"}, "Physics sphere explosion:"},
        {{"1, 2, 3", "", "10", "1"}, "Physics sphere explosion [radius]:"},
        {{"1, 2, 3", "4", "many", "1"}, "Physics sphere explosion [innerMagnitude]:"},
        {{"1, 2, 3", "4", "10"}, "Physics sphere explosion [outerMagnitude]:"},
    };
    for (const Case& c : cases)
    {
        const size_t before = Impulses();
        // The capture lives for one case, so the counts below start from zero each time.
        testsupport::TraceCapture traces;
        Run("physics_sphere_explosion", c.arguments);
        if (c.trace == nullptr)
        {
            EXPECT_EQ(Impulses(), before + 1) << c.arguments[0];
            EXPECT_EQ(traces.Count("Can't process command"), 0u);
        }
        else
        {
            EXPECT_EQ(Impulses(), before) << c.trace;
            // One complaint in total and one with the full text together prove that the single
            // trace is the expected one and that nothing else was reported.
            ASSERT_EQ(traces.Count("Can't process command"), 1u) << c.trace;
            EXPECT_EQ(traces.Count(std::string(c.trace) +
                                   " Can't process command, given parameter is invalid! "
                                   "[model name:<unknown>]"),
                      1u);
        }
    }
}

TEST_F(PhysicsCommandTest, MarkerExplosionsAddTheirImpulses)
{
    StartWorld();
    // The explosion is added although the test sets up no marker called "none"; what a marker
    // command insists on is a readable marker name and readable numbers.
    Run("physics_sphere_explosion_marker", {"none", "2", "5", "1"});
    EXPECT_EQ(Impulses(), 1u);
    Run("physics_cube_explosion_marker", {"a", "b", "0", "1", "0", "0", "2", "0"});
    EXPECT_EQ(Impulses(), 2u);
    testsupport::TraceCapture traces;
    // Seven arguments leave the eighth, impulseToZ, missing. The next call has no toMarker and no
    // numbers either, yet the impulseToZ count below stays 1: checking stops at the first bad
    // parameter.
    Run("physics_cube_explosion_marker", {"a", "b", "0", "1", "0", "0", "2"});
    Run("physics_cube_explosion_marker", {"a", nullptr});
    EXPECT_EQ(Impulses(), 2u);
    EXPECT_EQ(traces.Count("Physics cube explosion [impulseToZ]:"), 1u);
    EXPECT_EQ(traces.Count("Physics cube explosion [toMarker]:"), 1u);
}

// A context of no animator (as the terrain's is), with no markers.
class PlainContext final : public dca::Context
{
public:
    const char* GetName() const override { return "plain"; }
    int32_t FindMarker(const char*) const override { return -1; }
    // The output is still filled with the identity although the result is false, so a caller that
    // ignores the result reads a defined matrix.
    bool GetMarkerTransform(int32_t, Math::Matrix43f& out) override
    {
        out = Math::Matrix43f::Identity();
        return false;
    }
    bool IntersectRay(const Math::Rayf&, Math::Vector3f&) const override { return false; }
};

// Suspending the world's impulses silences the explosions of other contexts only.
TEST_F(PhysicsCommandTest, SuspendedImpulsesStopOnlyExplosionsOutsideAnimators)
{
    StartWorld();
    Phy::World& world = *Phy::GetCurrentWorld();
    EXPECT_FALSE(world.AreImpulsesSuspended());
    struct Case
    {
        bool animator;
        bool suspended;
        size_t added;  // by each explosion command
    };
    // The table covers the four combinations. Just the last one adds nothing: a context that is no
    // animator, while impulses are suspended. The third row also shows that a context that finds
    // no marker still gets its marker explosions.
    const Case cases[] = {{true, false, 1}, {true, true, 1}, {false, false, 1}, {false, true, 0}};
    const std::vector<std::pair<const char*, std::vector<const char*>>> explosions = {
        {"physics_sphere_explosion", {"1, 2, 3", "4", "10", "1"}},
        {"physics_sphere_explosion_marker", {"none", "2", "5", "1"}},
        {"physics_cube_explosion_marker", {"a", "b", "0", "1", "0", "0", "2", "0"}},
    };
    PlainContext plain;
    for (const Case& c : cases)
    {
        // The flag stays on the world until changed, so it is set for each case, including those
        // that need it off.
        world.SetImpulsesSuspended(c.suspended);
        for (const auto& [name, arguments] : explosions)
        {
            const size_t before = Impulses();
            const std::unique_ptr<dca::CommandFunction> function =
                SimVis::MakePhysicsCommandFunction(name);
            const dca::ActionCommand command = Command(arguments);
            // The cast gives both branches the common base type; without it the conditional would
            // have two unrelated context types. Run can't be used here because it is tied to the
            // context of m_visual.
            dca::Context& context =
                c.animator ? static_cast<dca::Context&>(m_visual.GetDCAContext()) : plain;
            function->Execute({&command, &context, nullptr}, 0.0f, context, nullptr);
            EXPECT_EQ(Impulses(), before + c.added)
                << name << " animator " << c.animator << " suspended " << c.suspended;
        }
    }
}

TEST_F(PhysicsCommandTest, MotionTypesByNameWithAllNodesIgnoringTheOtherNames)
{
    StartWorld();
    struct Case
    {
        std::vector<const char*> arguments;
        std::vector<std::string> calls;
    };
    // The first five arguments are entity names and the sixth is the type, where "FixedPhysics" is
    // 0, "KeyFramed" 1 and "Physics" 2. "<all nodes>" in first place makes a single call with the
    // invalid key, and "spine" behind it is ignored. Otherwise the five names make five calls,
    // absent ones included, so two names give two named calls and three invalid ones.
    const std::vector<Case> cases = {
        {{"<all nodes>", "spine", nullptr, nullptr, nullptr, "KeyFramed"}, {"motion 1 <invalid>"}},
        {{"spine", "head", nullptr, nullptr, nullptr, "Physics"},
         {"motion 2 spine", "motion 2 head", "motion 2 <invalid>", "motion 2 <invalid>",
          "motion 2 <invalid>"}},
        {{"<all nodes>", nullptr, nullptr, nullptr, nullptr, "FixedPhysics"},
         {"motion 0 <invalid>"}},
    };
    for (const Case& c : cases)
    {
        m_visual.calls.clear();
        Run("physics_rigentity_set_motion_type", c.arguments);
        EXPECT_EQ(m_visual.calls, c.calls) << c.arguments[5];
    }
    m_visual.calls.clear();
    testsupport::ContentCapture content;
    // An unknown type name is not mapped to a default: the visual is left alone and one content
    // message names the parameter.
    Run("physics_rigentity_set_motion_type",
        {"<all nodes>", nullptr, nullptr, nullptr, nullptr, "Floppy"});
    EXPECT_TRUE(m_visual.calls.empty());
    EXPECT_EQ(content.Count("physics_rigentity_set_motion_type has invalid parameter [motionType]"),
              1u);
}

TEST_F(PhysicsCommandTest, WithoutAWorldOrSuppressedOnlyOrphanToAnimatorActs)
{
    // The arguments are well formed for their commands, so a command that does nothing here does
    // so because of the missing world or the suppression, not because of a bad parameter.
    const std::vector<std::pair<const char*, std::vector<const char*>>> commands = {
        {"physics_ragdoll_and_orphan", {}},
        {"physics_rig_transition", {"rig"}},
        {"physics_rig_add", {"rig"}},
        {"physics_rig_subtract", {"rig"}},
        {"physics_rigentity_set_motion_type", {"<all nodes>", "", "", "", "", "Physics"}},
        {"physics_sphere_explosion", {"1, 2, 3", "4", "10", "1"}},
        {"physics_sphere_explosion_marker", {"m", "4", "10", "1"}},
        {"physics_cube_explosion_marker", {"a", "b", "0", "1", "0", "0", "2", "0"}},
        {"physics_ragdoll_begin", {}},
        {"physics_ragdoll_end", {}},
        {"physics_ragdoll_recovering_throw_begin", {"1", "2"}},
    };
    // The setting 0 has to come first, because the second round starts a world that lasts until
    // TearDown.
    for (const int32_t setting : {0, 2})
    {
        SetPhysics(setting);
        if (setting != 0)
        {
            ASSERT_TRUE(SimVis::StartPhysics([](Phy::PhysicsSettings&) { return true; }));
        }
        // With the setting 0 there is no world; with a world, each command is suppressed.
        const uint8_t option = setting != 0 ? 1 : 0;
        testsupport::TraceCapture traces;
        for (const auto& [name, arguments] : commands)
        {
            Run(name, arguments, option);
        }
        EXPECT_TRUE(m_visual.calls.empty()) << setting;
        EXPECT_EQ(Impulses(), 0u);
        EXPECT_EQ(traces.Count("Can't process command"), 0u);
        // This command acts in both rounds, even with the option byte 1, so neither the missing
        // world nor the suppression holds it back.
        Run("physics_orphan_to_animator_and_transition_to_rig", {"gibs.abp", "gib_rig"}, option);
        EXPECT_EQ(m_visual.calls, std::vector<std::string>{"orphan gibs.abp gib_rig"});
        // Without this the second round would start with the first round's orphan call and fail
        // its check for no calls.
        m_visual.calls.clear();
    }
}

TEST_F(PhysicsCommandTest, WithAWorldTheVisualCommandsReachTheVisual)
{
    StartWorld();
    Run("physics_rig_add", {"arm"});
    // An empty rig name adds no call. The throw command below adds none either, so the eight
    // commands leave six entries.
    Run("physics_rig_add", {""});
    Run("physics_rig_subtract", {"arm"});
    Run("physics_rig_transition", {"legs"});
    Run("physics_ragdoll_begin", {});
    Run("physics_ragdoll_end", {});
    Run("physics_ragdoll_and_orphan", {});
    Run("physics_ragdoll_recovering_throw_begin", {"0.5", "2"});
    EXPECT_EQ(m_visual.calls,
              (std::vector<std::string>{"add arm", "subtract arm", "transition legs", "begin",
                                        "end", "ragdoll_and_orphan"}));
    // Outside an animator context nothing reaches a visual.
    AnimatorDCAContext empty(nullptr);
    const std::unique_ptr<dca::CommandFunction> add =
        SimVis::MakePhysicsCommandFunction("physics_rig_add");
    const dca::ActionCommand command = Command({"arm"});
    add->Execute({&command, &empty, nullptr}, 0.0f, empty, nullptr);
    EXPECT_EQ(m_visual.calls.size(), 6u);
}

TEST(PhysicsCommandNames, ParametersByIndexWithTheInvalidNameBeyond)
{
    struct Case
    {
        const char* command;
        int32_t count;
        const char* first;
    };
    // A row's count is also its first index out of range, so "physics_rig_add" has a name at 0 and
    // the invalid name at 1. For "physics_ragdoll_begin", with no parameters, index 0 is already
    // out of range.
    const Case cases[] = {
        {"physics_ragdoll_begin", 0, SimVis::kInvalidParameterName},
        {"physics_rig_add", 1, "rigName"},
        {"physics_rigentity_set_motion_type", 6, "entityName1"},
        {"physics_cube_explosion_marker", 8, "fromMarker"},
        {"physics_orphan_to_animator_and_transition_to_rig", 2, "PhysicsOrphanAnimator"},
    };
    for (const Case& c : cases)
    {
        const std::unique_ptr<dca::CommandFunction> function =
            SimVis::MakePhysicsCommandFunction(c.command);
        ASSERT_NE(function, nullptr);
        EXPECT_EQ(function->GetParameterCount(), c.count) << c.command;
        EXPECT_STREQ(function->GetParameterName(0), c.first) << c.command;
        EXPECT_STREQ(function->GetParameterName(c.count), SimVis::kInvalidParameterName);
        EXPECT_STREQ(function->GetParameterName(-1), SimVis::kInvalidParameterName);
    }
    // An unknown command gives null, which is what the assertion in Run relies on to catch a
    // misspelt name.
    EXPECT_EQ(SimVis::MakePhysicsCommandFunction("physics_unknown"), nullptr);
}

TEST(PhysicsCommandRegistration, EveryCommandOfTheDatabaseIsRegisteredAndUnregistered)
{
    // There is no command database yet, so both calls must report failure instead of touching one.
    EXPECT_FALSE(SimVis::RegisterPhysicsCommandFunctions());
    EXPECT_FALSE(SimVis::UnregisterPhysicsCommandFunctions());
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    // The alias has to exist before Create, which is given a path that starts with it. The data
    // comes from the source tree, so the test fails when the environment variable is not set.
    ASSERT_TRUE(fs::FilePath::AddAlias("PHYCMDS", "physics commands",
                                       std::string(source) + "/data/GameAssets/Data", 0));
    ASSERT_TRUE(CommandBPDatabase::Create("PHYCMDS:"));
    EXPECT_TRUE(SimVis::RegisterPhysicsCommandFunctions());
    for (const char* name : SimVis::GetPhysicsCommandNames())
    {
        EXPECT_NE(CommandBPDatabase::Instance()->FindFunction(name), nullptr) << name;
    }
    EXPECT_TRUE(SimVis::UnregisterPhysicsCommandFunctions());
    for (const char* name : SimVis::GetPhysicsCommandNames())
    {
        EXPECT_EQ(CommandBPDatabase::Instance()->FindFunction(name), nullptr) << name;
    }
    // The database goes before the alias it was created from, the reverse of the setup.
    CommandBPDatabase::Release();
    fs::FilePath::RemoveAlias("PHYCMDS", "physics commands");
}
}  // namespace
