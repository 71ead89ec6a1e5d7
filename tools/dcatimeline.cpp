// dcatimeline: the command timeline of the sample soldier's walk and death actions.
//
// The command blueprints and the global actions are read from the sample data and the
// build's generated actions (the "Command DB" start-up step's databases); each action named below
// is started in a recording context and advanced in steps of 1/30 s for kSeconds. Every command
// that runs is printed, one a line:
// "<action> t=<clock> late=<lateness> <command> <parameter>=<value> ..." (the clock and the
// command's lateness behind its time to the millisecond, the arguments in the blueprint's
// order, "-" for an empty value). The release build writes the
// golden trace (tests/golden/dca_timeline.txt); the test build must print the same.
//
//   dcatimeline                    prints the timeline
//   dcatimeline --compare <file>   compares it with the file: "dca timeline: equal (N lines)",
//                                  else the first line that differs; exit code 1 then, 2 when
//                                  the file cannot be read or the databases cannot be made
#include <cstdio>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "goldentrace.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/dataconditionaction/dcaactiondatabase.h"
#include "shared/dataconditionaction/dcacontext.h"

#ifndef AFL2_SAMPLE_DATA
#define AFL2_SAMPLE_DATA "data/GameAssets/Data"  // the build gives the source tree's
#endif
#ifndef AFL2_GENERATED_DATA
#define AFL2_GENERATED_DATA "build/data/GameAssets/Data"  // the build gives its own
#endif

namespace
{
constexpr const char* kAliasSource = "dcatimeline";
constexpr const char* kGeneratedSource = "dcatimeline generated";
constexpr float kStep = 1.0f / 30.0f;
constexpr int kSteps = 150;  // 5 seconds
constexpr const char* kActions[] = {"walk", "death"};

// Runs no command: writes each one down with the context's clock.
class RecordingContext final : public dca::Context
{
public:
    RecordingContext(std::vector<std::string>& lines, const char* action)
        : m_lines(lines), m_action(action)
    {
    }
    void Advance(float dt)
    {
        m_clock += dt;
        Update(dt);
    }
    const char* GetName() const override { return "dcatimeline"; }
    int32_t FindMarker(const char*) const override { return -1; }
    bool GetMarkerTransform(int32_t, Math::Matrix43f& out) override
    {
        out = Math::Matrix43f::Identity();
        return true;
    }
    bool IntersectRay(const Math::Rayf&, Math::Vector3f&) const override { return false; }
    void ExecuteCommand(const char* name, const dca::ActionCommand& command, float lateness,
                        dca::Context& /*caller*/, dca::Data* /*data*/) override
    {
        char clock[64];
        std::snprintf(clock, sizeof(clock), "%.3f late=%.3f", static_cast<double>(m_clock),
                      static_cast<double>(lateness));
        std::string line = std::string(m_action) + " t=" + clock + " " + name;
        for (size_t i = 0; i < command.arguments.size(); ++i)
        {
            const char* parameter = command.bp != nullptr && i < command.bp->parameters.size()
                                        ? command.bp->parameters[i].name.c_str()
                                        : "?";
            const char* value = dca::GetString(command.arguments[i].value);
            line += std::string(" ") + parameter + "=" + (*value != '\0' ? value : "-");
        }
        m_lines.push_back(line);
    }

private:
    std::vector<std::string>& m_lines;
    const char* m_action;
    float m_clock = 0.0f;
};

bool Play(std::vector<std::string>& lines)
{
    // The command blueprints are the source tree's, the actions the build's (actionmake).
    fs::FilePath::AddAlias("Data", kAliasSource, AFL2_SAMPLE_DATA, 0);
    fs::FilePath::AddAlias("Data", kGeneratedSource, AFL2_GENERATED_DATA, 1);
    bool made = CommandBPDatabase::Create("DATA:") &&
                dca::ActionDatabase::Create("DATA:Art\\Actions\\", false);
    if (made)
    {
        for (const char* name : kActions)
        {
            RecordingContext context(lines, name);
            if (!dca::ActionDatabase::Instance()->StartAction(dca::GetKey(name), context, nullptr,
                                                              0.0f))
            {
                lines.push_back(std::string(name) + " missing");
                continue;
            }
            for (int i = 0; i < kSteps && context.GetRunningCount() != 0; ++i)
            {
                context.Advance(kStep);
            }
        }
    }
    dca::ActionDatabase::Destroy();
    if (CommandBPDatabase::Instance() != nullptr)
    {
        CommandBPDatabase::Release();
    }
    fs::FilePath::RemoveAlias("Data", kGeneratedSource);
    fs::FilePath::RemoveAlias("Data", kAliasSource);
    return made;
}
}  // namespace

int main(int argc, char** argv)
{
    return goldentrace::Main(argc, argv, "dcatimeline", "dca timeline",
                             "the command and action databases", &Play);
}
