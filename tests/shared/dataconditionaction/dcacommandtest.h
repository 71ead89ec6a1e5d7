#pragma once

// Fixtures of the context and command blueprint tests: a database made from Lua text in a
// temporary data folder, a recording command function, hand-built actions and a trace
// collector.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/debug/tracehandlers.h"
#include "engine/util/dcakey.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/dataconditionaction/dcacontext.h"
#include "support/dcacommands.h"

namespace dcatest
{
// The command blueprints most tests use.
inline constexpr const char* kCommandText = R"(
CommandBPDatabase = {
    { name = "record", help = "Records its arguments.",
      parameters = { { name = "value", default = "none" }, { name = "bind", default = "no" } } },
    { name = "modify", parameters = { { name = "value" } } },
    { name = "orphan", parameters = { { name = "value" } } },
}
)";

// Makes the process-wide database from `text` (as "config\CommandBPDatabase.lua" of a
// temporary data folder) and releases it at the end.
class TempDatabase
{
public:
    explicit TempDatabase(const char* text = kCommandText, bool expectCreated = true)
    {
        static int serial = 0;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder = std::filesystem::temp_directory_path() /
                   (std::string("dcacmd_") + info->test_suite_name() + "_" + info->name() + "_" +
                    std::to_string(++serial));
        std::filesystem::create_directories(m_folder / "config");
        std::ofstream(m_folder / "config" / "CommandBPDatabase.lua") << text;
        m_created = CommandBPDatabase::Create((m_folder.string() + "/").c_str());
        EXPECT_EQ(m_created, expectCreated);
    }
    ~TempDatabase()
    {
        if (m_created && CommandBPDatabase::Instance() != nullptr)
        {
            CommandBPDatabase::Release();
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    TempDatabase(const TempDatabase&) = delete;
    TempDatabase& operator=(const TempDatabase&) = delete;

    std::string Folder() const { return m_folder.string() + "/"; }
    CommandBPDatabase& operator*() const { return *CommandBPDatabase::Instance(); }
    CommandBPDatabase* operator->() const { return CommandBPDatabase::Instance(); }

private:
    std::filesystem::path m_folder;
    bool m_created = false;
};

// One recorded call.
struct Call
{
    std::vector<dca::Key> arguments;  // GetArgumentKey of every parameter index
    float lateness = 0.0f;
    dca::Data* data = nullptr;
};

// Records each call; `onExecute` runs after the recording (bindings, stops...).
class RecordingFunction : public dca::CommandFunction
{
public:
    RecordingFunction(std::vector<const char*> parameters, std::vector<Call>* calls,
                      bool modifies = false, int* deleted = nullptr)
        : m_parameters(std::move(parameters)),
          m_calls(calls),
          m_modifies(modifies),
          m_deleted(deleted)
    {
    }
    ~RecordingFunction() override
    {
        if (m_deleted != nullptr)
        {
            ++*m_deleted;
        }
    }
    int32_t GetParameterCount() const override { return static_cast<int32_t>(m_parameters.size()); }
    const char* GetParameterName(int32_t index) const override
    {
        return m_parameters[static_cast<size_t>(index)];
    }
    void Execute(const dca::CommandCall& call, float lateness, dca::Context& context,
                 dca::Data* data) override
    {
        Call recorded;
        for (int32_t i = 0; i < GetParameterCount(); ++i)
        {
            recorded.arguments.push_back(dca::GetArgumentKey(call, i));
        }
        recorded.lateness = lateness;
        recorded.data = data;
        m_calls->push_back(std::move(recorded));
        if (onExecute)
        {
            onExecute(call, context);
        }
    }
    void SetByteOption(uint8_t option) override { byteOption = option; }
    bool ModifiesContext() const override { return m_modifies; }

    std::function<void(const dca::CommandCall&, dca::Context&)> onExecute;
    uint8_t byteOption = 0;

private:
    std::vector<const char*> m_parameters;
    std::vector<Call>* m_calls;
    bool m_modifies;
    int* m_deleted;
};

// A command of the named blueprint of the process-wide database; "%name" texts are bound to
// the argument variable "name".
inline dca::ActionCommand Command(const char* name, float time, std::vector<const char*> texts)
{
    dca::ActionCommand command;
    command.bp = CommandBPDatabase::Instance()->FindCommandBP(name);
    EXPECT_NE(command.bp, nullptr) << name;
    command.time = time;
    for (const char* text : texts)
    {
        command.arguments.push_back(testsupport::ArgumentOf(text));
    }
    return command;
}

using testsupport::MakeAction;

// Collects the trace lines written while it lives.
class TraceCapture
{
public:
    TraceCapture()
    {
        m_id = dbTrace::AddHandler([this](const char* line) { lines.emplace_back(line); });
    }
    ~TraceCapture() { dbTrace::RemoveHandler(m_id); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    size_t Count(const char* text) const
    {
        size_t count = 0;
        for (const std::string& line : lines)
        {
            count += line.find(text) != std::string::npos ? 1u : 0u;
        }
        return count;
    }
    std::vector<std::string> lines;

private:
    int m_id = 0;
};
}  // namespace dcatest
