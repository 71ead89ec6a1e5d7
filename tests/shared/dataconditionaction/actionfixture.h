#pragma once

// What the action, database and behaviour tests share: a command blueprint database made from
// a small file in a temporary folder mounted as an alias, a recording command function that can
// bind a looping binding, and a context without a visual side.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/dataconditionaction/dcacontext.h"
#include "support/dcacommands.h"
#include "support/tempfolder.h"

namespace dcatest
{
// "record" (value, bind: "yes" attaches a looping binding), "fx" (effect, marker, scale with
// defaults "spark", "%where" and "1") and "wide" (parameters "w1" .. "w130").
inline const char* kCommandFile = R"(local wide = {}
for i = 1, 130 do wide[i] = { name = "w" .. i } end
CommandBPDatabase = {
  { name = "record", help = "records its value",
    parameters = { { name = "value", default = "" }, { name = "bind", default = "no" } } },
  { name = "fx", help = "an effect",
    parameters = { { name = "effect", default = "spark" }, { name = "marker", default = "%where" },
                   { name = "scale", default = "1" } } },
  { name = "wide", parameters = wide },
})";

// Runs until stopped; counts its stops.
class LoopingBinding : public dca::Context::UpdateBinding
{
public:
    explicit LoopingBinding(int* stops) : m_stops(stops) {}
    bool Update(dca::Context& /*context*/, float /*dt*/) override { return !m_stopped; }
    void SetOption(uint8_t /*option*/) override {}
    void Stop() override
    {
        if (!m_stopped)
        {
            m_stopped = true;
            ++*m_stops;
        }
    }

private:
    int* m_stops;
    bool m_stopped = false;
};

// What the recording function saw, one entry per call.
struct Record
{
    std::vector<dca::Key> values;
    std::vector<bool> audible;
    std::vector<bool> sustained;
    std::vector<int32_t> ownerTags;
    std::vector<dca::Data*> data;
    std::vector<bool> attached;
    int stops = 0;
    std::atomic<int> calls{0};
    bool precacheResult = true;
};

class RecordingFunction : public dca::CommandFunction
{
public:
    explicit RecordingFunction(Record& record) : m_record(record) {}
    int32_t GetParameterCount() const override { return 2; }
    const char* GetParameterName(int32_t index) const override
    {
        return index == 0 ? "value" : "bind";
    }
    void Execute(const dca::CommandCall& call, float /*lateness*/, dca::Context& context,
                 dca::Data* data) override
    {
        ++m_record.calls;
        if (m_quiet)
        {
            return;
        }
        const dca::ActionInstance* instance = context.GetExecuting();
        m_record.values.push_back(dca::GetArgumentKey(call, 0));
        m_record.audible.push_back(context.IsAudible());
        m_record.sustained.push_back(instance != nullptr && instance->sustained);
        m_record.ownerTags.push_back(instance != nullptr ? instance->ownerTag : -1);
        m_record.data.push_back(data);
        if (dca::GetArgumentKey(call, 1) == dca::GetKey("yes"))
        {
            m_record.attached.push_back(
                context.AttachUpdateBinding(new LoopingBinding(&m_record.stops), true));
        }
    }
    bool Precache(const dca::ActionCommand& /*command*/, const char* /*source*/) override
    {
        return m_record.precacheResult;
    }
    // Counts calls only (for calls from several threads).
    void SetQuiet(bool quiet) { m_quiet = quiet; }

private:
    Record& m_record;
    bool m_quiet = false;
};

using TestContext = testsupport::PlainContext;

// A temporary folder mounted as "DCATEST:" holding the command file, and the command blueprint
// database made from it with "record" registered.
class CommandDatabaseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder.Write("config/CommandBPDatabase.lua", kCommandFile);
        ASSERT_TRUE(fs::FilePath::AddAlias("DCATEST", "dcatest", m_folder.Path(), 100));
        ASSERT_TRUE(CommandBPDatabase::Create("DCATEST:"));
        m_function = new RecordingFunction(m_record);
        ASSERT_NE(CommandBPDatabase::Instance()->RegisterFunction("record", m_function), 0);
    }
    void TearDown() override
    {
        CommandBPDatabase::Release();
        fs::FilePath::RemoveAlias("DCATEST", "dcatest");
    }

    testsupport::TempFolder m_folder;
    Record m_record;
    RecordingFunction* m_function = nullptr;  // owned by the database
};

// Commands of a named blueprint with their arguments as texts, and actions of them.
using testsupport::MakeAction;
using testsupport::MakeCommand;

// A "record" command of the value; `bind` attaches a looping binding.
inline dca::ActionCommand RecordCommand(const std::string& value, bool bind = false)
{
    return MakeCommand("record", {value, bind ? "yes" : "no"});
}
}  // namespace dcatest
