// The visual layer's start-up and shutdown: what Initialize makes (the visual manager, the
// blueprint source, the factories through the registration hook, the command functions), a
// failed start that leaves nothing behind, the order of the shutdown as the dispatcher's flush
// sees it, and the trace of a shutdown without a visual manager. The blueprint source's
// references come from the warehouse, with the default for a name none is registered under.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/debug/tracehandlers.h"
#include "engine/util/resource/refbase.h"
#include "game/gamemod/simulation/animator/actoranimator.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/simvis/legacyanimatorblueprint.h"
#include "game/simvis/simvis.h"
#include "game/viz/vizmanager.h"

namespace
{
int g_registrations = 0;
void CountRegistration(Viz::Manager&)
{
    ++g_registrations;
}

// What the layer looks like when the dispatcher's flush reaches the sink.
class FlushWitness : public ActorAnimator
{
public:
    void FireEvent(uint32_t, std::string_view) override
    {
        soundAttach = SimVis::IsCommandFunctionRegistered("sound_attach");
        markerRemember = SimVis::IsCommandFunctionRegistered("marker_remember");
        splat = SimVis::IsCommandFunctionRegistered("splat_orphan");
        recoil = SimVis::IsCommandFunctionRegistered("vehiclephysics_recoil");
        visuals = Viz::Manager::Instance() != nullptr;
        blueprints = AnimatorBlueprintSource::Instance() != nullptr;
        ++flushed;
    }
    bool soundAttach = true;
    bool markerRemember = true;
    bool splat = true;
    bool recoil = false;
    bool visuals = false;
    bool blueprints = false;
    int flushed = 0;
};

class SimVisStartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AnimatorDispatch::Instance().Clear();
        m_trace = dbTrace::AddHandler([this](const char* line) { m_lines.emplace_back(line); });
    }
    void TearDown() override
    {
        dbTrace::RemoveHandler(m_trace);
        SimVis::SetVisualFactoryRegistration(nullptr);
        ActorAnimator::SetInstance(nullptr);
    }
    bool Traced(const std::string& text) const
    {
        for (const std::string& line : m_lines)
        {
            if (line.find(text) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> m_lines;

private:
    int m_trace = 0;
};
}  // namespace

TEST_F(SimVisStartupTest, StartsTheLayerAndShutsItDownInOrder)
{
    g_registrations = 0;
    SimVis::SetVisualFactoryRegistration(&CountRegistration);
    ASSERT_TRUE(SimVis::Initialize(1));
    EXPECT_TRUE(SimVis::IsInitialized());
    EXPECT_NE(Viz::Manager::Instance(), nullptr);
    EXPECT_NE(AnimatorBlueprintSource::Instance(), nullptr);
    EXPECT_EQ(g_registrations, 1);
    EXPECT_TRUE(SimVis::IsCommandFunctionRegistered("sound_attach"));
    EXPECT_FALSE(SimVis::Initialize(1));  // once
    SimVis::RegisterSplatCommands();

    // The flush comes after the Lua library, the splat commands, "sound_attach" and
    // "marker_remember" went, and before the vehicle physics functions, the visual manager
    // and the blueprint source go.
    FlushWitness witness;
    ActorAnimator::SetInstance(&witness);
    AnimatorDispatch::Instance().FireEvent(3, "last words");
    bool callRan = false;
    AnimatorDispatch::Instance().IssueCall([&callRan] { callRan = true; });
    SimVis::Shutdown();
    EXPECT_EQ(witness.flushed, 1);
    EXPECT_FALSE(witness.soundAttach);
    EXPECT_FALSE(witness.markerRemember);
    EXPECT_FALSE(witness.splat);
    EXPECT_TRUE(witness.recoil);
    EXPECT_TRUE(witness.visuals);
    EXPECT_TRUE(witness.blueprints);
    EXPECT_FALSE(callRan);  // its session is gone
    EXPECT_FALSE(SimVis::IsInitialized());
    EXPECT_EQ(Viz::Manager::Instance(), nullptr);
    EXPECT_EQ(AnimatorBlueprintSource::Instance(), nullptr);
    EXPECT_TRUE(SimVis::GetCommandFunctionNames().empty());
    EXPECT_FALSE(Traced("Viz::Manager not initialized."));
}

TEST_F(SimVisStartupTest, AFailedStartLeavesNothingBehind)
{
    // The visual manager runs already: the blueprint source made for the start goes again.
    Viz::Manager::Initialize();
    EXPECT_FALSE(SimVis::Initialize(1));
    EXPECT_EQ(AnimatorBlueprintSource::Instance(), nullptr);
    EXPECT_FALSE(SimVis::IsCommandFunctionRegistered("sound_attach"));
    Viz::Manager::Shutdown();

    // A command function that cannot be registered: the ones registered before it, the
    // visual manager and the blueprint source go; the other owner's function stays.
    ASSERT_TRUE(SimVis::RegisterCommandFunction("vehiclephysics_recoil"));
    EXPECT_FALSE(SimVis::Initialize(1));
    EXPECT_FALSE(SimVis::IsInitialized());
    EXPECT_EQ(Viz::Manager::Instance(), nullptr);
    EXPECT_EQ(AnimatorBlueprintSource::Instance(), nullptr);
    EXPECT_FALSE(SimVis::IsCommandFunctionRegistered("sound_attach"));
    EXPECT_FALSE(SimVis::IsCommandFunctionRegistered("marker_remember"));
    EXPECT_TRUE(SimVis::IsCommandFunctionRegistered("vehiclephysics_recoil"));
    SimVis::UnregisterCommandFunction("vehiclephysics_recoil");

    // The blueprint source exists already.
    ASSERT_TRUE(AnimatorBlueprintSource::Create());
    EXPECT_FALSE(AnimatorBlueprintSource::Create());
    EXPECT_FALSE(SimVis::Initialize(1));
    EXPECT_EQ(Viz::Manager::Instance(), nullptr);
    AnimatorBlueprintSource::Destroy();

    ASSERT_TRUE(SimVis::Initialize(1));
    SimVis::Shutdown();
}

TEST_F(SimVisStartupTest, ShutdownWithoutAVisualManagerTraces)
{
    ASSERT_TRUE(SimVis::Initialize(1));
    Viz::Manager::Shutdown();
    SimVis::Shutdown();
    EXPECT_TRUE(Traced("Viz::Manager not initialized."));
    EXPECT_EQ(AnimatorBlueprintSource::Instance(), nullptr);
}

TEST_F(SimVisStartupTest, BlueprintReferencesComeFromTheWarehouse)
{
    ASSERT_TRUE(AnimatorBlueprintSource::Create());
    LegacyAnimatorBlueprint blueprint;
    blueprint.definition = AnimatorDefinition{{{"stance", "idle", {"idle", "run"}}}, {}};
    RegisterAnimatorBlueprint("art\\units\\trooper", blueprint);

    const AnimatorBlueprintSource& source = *AnimatorBlueprintSource::Instance();
    Inv::RefBase known;
    source.MakeAnimatorBlueprintRef("art\\units\\trooper", known);
    ASSERT_TRUE(known.IsValid());
    EXPECT_FALSE(known.IsDefault());
    const auto* data = static_cast<const AnimatorBlueprintResource*>(known.GetResourceData());
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->GetBlueprint().definition.has_value());
    EXPECT_EQ(data->GetBlueprint().definition->states.at(0).name, "stance");

    // A name without a blueprint gets the empty default; no name holds nothing.
    Inv::RefBase missing;
    source.MakeAnimatorBlueprintRef("art\\units\\nobody", missing);
    ASSERT_TRUE(missing.IsValid());
    EXPECT_TRUE(missing.IsDefault());
    Inv::RefBase none;
    source.MakeAnimatorBlueprintRef("", none);
    EXPECT_EQ(none.GetResource(), nullptr);
    source.MakeAnimatorBlueprintRef(nullptr, known);
    EXPECT_EQ(known.GetResource(), nullptr);

    ForgetAnimatorBlueprints();
    AnimatorBlueprintSource::Destroy();
}
