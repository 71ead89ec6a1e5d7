// The sample commands' functions: their parameters are those of the command blueprint file, in
// its order (so no argument is remapped or lost), the data commands are the ones that change
// data in deferred mode, a parameter beyond the count answers as the command family does, and
// in a context that is no animator's every one of them does nothing.
#include "game/simvis/dcacommandfunctions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/filesystem/filepath.h"
#include "game/simvis/animatordcacontext.h"
#include "game/simvis/animatortestmodels.h"
#include "game/simvis/commandfunctions/actioncallfunctions.h"
#include "game/simvis/commandfunctions/commandcalls.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/dataconditionaction/dcadata.h"
#include "shared/renderanim/rendermodelinstance.h"

namespace
{
std::unique_ptr<dca::CommandFunction> Make(const std::string& name)
{
    return SimVis::MakeAnimatorCommandFunction(name);
}

// The commands that change the visual's data (and so run in deferred mode).
bool ChangesData(const std::string& name)
{
    return name == "triggerevent" || name == "setstate" || name == "setvariable" ||
           name == "setrandomvariable" || name == "addtovariable";
}

// A context without a visual side.
class PlainContext final : public dca::Context
{
public:
    const char* GetName() const override { return "plain"; }
    int32_t FindMarker(const char*) const override { return -1; }
    bool GetMarkerTransform(int32_t, Math::Matrix43f&) override { return false; }
    bool IntersectRay(const Math::Rayf&, Math::Vector3f&) const override { return false; }
};

TEST(DcaCommandFunctions, MatchTheSampleCommandBlueprints)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(fs::FilePath::AddAlias("CMDTEST", "command functions",
                                       std::string(source) + "/data/GameAssets/Data", 0));
    ASSERT_TRUE(CommandBPDatabase::Create("CMDTEST:"));
    const CommandBPDatabase& database = *CommandBPDatabase::Instance();
    PlainContext plain;
    for (const char* name : SimVis::kAnimatorCommandNames)
    {
        SCOPED_TRACE(name);
        const std::unique_ptr<dca::CommandFunction> function = Make(name);
        ASSERT_NE(function, nullptr);
        const auto bp = database.FindCommandBP(name);
        ASSERT_NE(bp, nullptr);
        ASSERT_EQ(static_cast<size_t>(function->GetParameterCount()), bp->parameters.size());
        for (int32_t i = 0; i < function->GetParameterCount(); ++i)
        {
            EXPECT_EQ(function->GetParameterName(i), bp->parameters[static_cast<size_t>(i)].name);
        }
        EXPECT_EQ(function->ModifiesContext(), ChangesData(name));
        // No name past the count (nor before 0), for every function alike.
        EXPECT_EQ(function->GetParameterName(function->GetParameterCount()), nullptr);
        EXPECT_EQ(function->GetParameterName(-1), nullptr);

        // Not an animator's context: nothing, and nothing breaks.
        dca::ActionCommand command;
        command.bp = bp;
        command.arguments.resize(bp->parameters.size());
        const dca::CommandCall call{&command, &plain, nullptr};
        function->Execute(call, 0.0f, plain, nullptr);
        EXPECT_EQ(SimVis::VisualOfContext(plain), nullptr);
    }
    // Registered in order, every one found by its name; unregistered, none.
    ASSERT_TRUE(SimVis::RegisterAnimatorCommandFunctions());
    EXPECT_EQ(std::size(SimVis::kAnimatorCommandNames), SimVis::GetAnimatorCommandFunctionCount());
    for (const char* name : SimVis::kAnimatorCommandNames)
    {
        EXPECT_NE(database.FindFunction(name), nullptr) << name;
    }
    SimVis::UnregisterAnimatorCommandFunctions();
    EXPECT_EQ(0u, SimVis::GetAnimatorCommandFunctionCount());
    for (const char* name : SimVis::kAnimatorCommandNames)
    {
        EXPECT_EQ(database.FindFunction(name), nullptr) << name;
    }
    CommandBPDatabase::Release();
    fs::FilePath::RemoveAlias("CMDTEST", "command functions");
}
// A command in a context that is no animator's, or an animator's without a visual, does
// nothing; only the action calls start actions in any context.
TEST(DcaCommandFunctions, WrongContextDoesNothing)
{
    for (const char* name : SimVis::kAnimatorCommandNames)
    {
        SCOPED_TRACE(name);
        cmdtest::RecordingContext other;
        cmdtest::RunCommand(name, {"fire", "1", "1", "1", "1", "1", "1"}, other);
        const bool call = std::string(name).starts_with("action_call");
        EXPECT_EQ(call ? 1u : 0u, other.starts.size());
        AnimatorDCAContext empty(nullptr);
        cmdtest::RunCommand(name, {"fire", "1", "1", "1", "1", "1", "1"}, empty);
        EXPECT_EQ(0u, empty.GetRunningCount());
    }
}

// A visual of one model with the variable "speed" in [-1000, 1000].
class DcaVariableCommandTest : public animtest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        AddModel({"DATA:art\\units\\gun",
                  {"fire", "munition_type\\shell\\hitfx\\object_scar"},
                  {},
                  {{"speed", -1000.0f, 1000.0f}}});
        WriteAbp("art/units/gun.abp", "model = { 'gun' }\n");
        AddModel({"DATA:art\\props\\flag"});
        AddModel({"DATA:art\\props\\pole"});
        WriteAbp("art/props/flag.abp", "model = { 'flag', 'pole' }\n");
        m_visual = std::make_unique<AnimatorVisual>(-1, Blueprint("art\\units\\gun"),
                                                    Math::Matrix43f::Identity(), 7u);
    }
    void TearDown() override
    {
        m_visual.reset();
        Fixture::TearDown();
    }
    float Speed() const { return m_visual->GetVariable(dca::GetKey("speed")); }
    std::unique_ptr<AnimatorVisual> m_visual;
};

TEST_F(DcaVariableCommandTest, RandomVariableWithMinAboveMaxStaysBetweenThem)
{
    ASSERT_EQ(1u, m_visual->GetAttachmentCount());
    for (int32_t i = 0; i < 50; ++i)
    {
        cmdtest::RunCommand("setrandomvariable", {"speed", "10", "4"}, m_visual->GetDCAContext());
        EXPECT_GE(Speed(), 4.0f);
        EXPECT_LE(Speed(), 10.0f);
    }
}

TEST_F(DcaVariableCommandTest, SetAndAddParseTheirValues)
{
    struct Case
    {
        const char* command;
        const char* value;
        float dataValue;  // the data instance's current value
        float expected;
    };
    const Case cases[] = {
        {"setvariable", "12.5", 0.0f, 12.5f},   {"setvariable", " +3e2", 0.0f, 300.0f},
        {"setvariable", "fast", 0.0f, 0.0f},  // no number: 0
        {"addtovariable", "2.5", 10.0f, 12.5f}, {"addtovariable", "-1", 0.0f, -1.0f},
    };
    for (const Case& c : cases)
    {
        dca::DataBP bp;
        dca::DataBP::Variable& variable =
            bp.GetVariable(static_cast<size_t>(bp.AddVariable(dca::GetKey("speed"))));
        variable.minimum = -1000.0f;
        variable.maximum = 1000.0f;
        dca::Data data(bp);
        data.SetVariable(dca::GetKey("speed"), c.dataValue);
        cmdtest::RunCommand(c.command, {"speed", c.value}, m_visual->GetDCAContext(), 0.0f, &data);
        EXPECT_FLOAT_EQ(c.expected, Speed()) << c.command << " " << c.value;
    }
}
// Actions started by commands in the visual's context start on the visual's models.
TEST_F(DcaVariableCommandTest, ActionsStartOnTheVisual)
{
    struct Case
    {
        const char* command;
        const char* argument;
        size_t running;
    };
    const Case cases[] = {
        {"action_call", "fire", 1},
        {"action_call_no_action_transform", "nothing", 0},
        {"trigger_object_scar", "shell", 1},  // "munition_type\\shell\\hitfx\\object_scar"
        {"trigger_object_scar", "rifle", 0},
    };
    for (const Case& c : cases)
    {
        auto visual = std::make_unique<AnimatorVisual>(-1, Blueprint("art\\units\\gun"),
                                                       Math::Matrix43f::Identity(), 8u);
        ASSERT_NE(visual->GetPrimary(), nullptr);
        cmdtest::RunCommand(c.command, {c.argument}, visual->GetDCAContext());
        EXPECT_EQ(c.running, visual->GetPrimary()->GetRunningActions().size())
            << c.command << " " << c.argument;
    }
}
// A replacement shows the other blueprint while it lasts and gives the attachments back once.
TEST_F(DcaVariableCommandTest, ReplacementShowsTheOtherBlueprintUntilItEnds)
{
    ASSERT_EQ(1u, m_visual->GetAttachmentCount());
    {
        SimVis::AnimatorReplaceUpdater replace(*m_visual, dca::GetKey("art\\props\\flag"));
        EXPECT_EQ(2u, m_visual->GetAttachmentCount());
        EXPECT_TRUE(replace.Update(m_visual->GetDCAContext(), 0.1f));
        replace.Stop();
        EXPECT_EQ(1u, m_visual->GetAttachmentCount());
        m_visual->Replace(Dictionary::Instance().GetKey("art\\props\\flag"));
    }
    // Ended already: the destructor leaves the later replacement alone.
    EXPECT_EQ(2u, m_visual->GetAttachmentCount());
    m_visual->EndReplace();
    EXPECT_EQ(1u, m_visual->GetAttachmentCount());
}
}  // namespace
