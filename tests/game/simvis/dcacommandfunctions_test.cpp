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
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"

namespace
{
std::unique_ptr<dca::CommandFunction> Make(const std::string& name)
{
    if (name == "animator_attachment")
    {
        return std::make_unique<SimVis::AnimatorAttachmentFunction>();
    }
    if (name == "triggerevent")
    {
        return std::make_unique<SimVis::TriggerEventFunction>();
    }
    if (name == "setstate")
    {
        return std::make_unique<SimVis::SetStateFunction>();
    }
    if (name == "setvariable")
    {
        return std::make_unique<SimVis::SetVariableFunction>();
    }
    return std::make_unique<SimVis::SetRandomVariableFunction>();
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
        const auto bp = database.FindCommandBP(name);
        ASSERT_NE(bp, nullptr);
        ASSERT_EQ(static_cast<size_t>(function->GetParameterCount()), bp->parameters.size());
        for (int32_t i = 0; i < function->GetParameterCount(); ++i)
        {
            EXPECT_EQ(function->GetParameterName(i), bp->parameters[static_cast<size_t>(i)].name);
        }
        const bool attachment = std::string(name) == "animator_attachment";
        EXPECT_EQ(function->ModifiesContext(), !attachment);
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
    CommandBPDatabase::Release();
    fs::FilePath::RemoveAlias("CMDTEST", "command functions");
}
}  // namespace
