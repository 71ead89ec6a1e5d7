#pragma once

// Data-condition-action commands for tests that build actions in code: a command blueprint
// database made from a small text for the life of a fixture (so actions read back from chunks
// share the blueprints of the ones written), commands of a named blueprint with their
// arguments as texts, a context without a visual side, and a command function whose binding holds
// its action instance running until it is stopped (so tests can see what runs under which owner
// tag).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/dataconditionaction/dcacontext.h"
#include "support/tempfolder.h"

namespace testsupport
{
// A context without a visual side: no markers (every marker transform is the identity), no
// ray hits.
class PlainContext : public dca::Context
{
public:
    explicit PlainContext(const char* name = "test") : m_name(name) {}
    const char* GetName() const override { return m_name; }
    int32_t FindMarker(const char* /*name*/) const override { return -1; }
    bool GetMarkerTransform(int32_t /*marker*/, Math::Matrix43f& out) override
    {
        out = Math::Matrix43f::Identity();
        return true;
    }
    bool IntersectRay(const Math::Rayf& /*ray*/, Math::Vector3f& /*hit*/) const override
    {
        return false;
    }

private:
    const char* m_name;
};

// Keeps its action instance running until it is stopped.
class HoldBinding : public dca::Context::UpdateBinding
{
public:
    bool Update(dca::Context& /*context*/, float /*dt*/) override { return !m_stopped; }
    void SetOption(uint8_t /*option*/) override {}
    void Stop() override { m_stopped = true; }

private:
    bool m_stopped = false;
};

// Attaches a HoldBinding to the instance that runs it; counts its calls.
class HoldingFunction : public dca::CommandFunction
{
public:
    explicit HoldingFunction(int* calls = nullptr) : m_calls(calls) {}
    int32_t GetParameterCount() const override { return 0; }
    const char* GetParameterName(int32_t /*index*/) const override { return ""; }
    void Execute(const dca::CommandCall& /*call*/, float /*lateness*/, dca::Context& context,
                 dca::Data* /*data*/) override
    {
        if (m_calls != nullptr)
        {
            ++*m_calls;
        }
        context.AttachUpdateBinding(new HoldBinding, false);
    }

private:
    int* m_calls;
};

// The running instances of the context with that owner tag.
inline size_t CountRunning(const dca::Context& context, int32_t ownerTag)
{
    size_t count = 0;
    for (const dca::ActionInstance* instance : context.GetRunning())
    {
        count += instance->ownerTag == ownerTag ? 1 : 0;
    }
    return count;
}

// The command blueprint database of `text` (the file's Lua) while it lives; the previous
// database, when there was one, stays and only gains a count.
class ScopedCommandBPDatabase
{
public:
    explicit ScopedCommandBPDatabase(const char* text)
    {
        m_folder.Write("config/CommandBPDatabase.lua", text);
        m_aliased = fs::FilePath::AddAlias("DCACMDS", "dcacmds", m_folder.Path(), 100);
        m_created = m_aliased && CommandBPDatabase::Create("DCACMDS:");
    }
    ~ScopedCommandBPDatabase()
    {
        if (m_created)
        {
            CommandBPDatabase::Release();
        }
        if (m_aliased)
        {
            fs::FilePath::RemoveAlias("DCACMDS", "dcacmds");
        }
    }
    ScopedCommandBPDatabase(const ScopedCommandBPDatabase&) = delete;
    ScopedCommandBPDatabase& operator=(const ScopedCommandBPDatabase&) = delete;

    bool IsReady() const { return m_created; }
    // Registers a HoldingFunction under the name (the database owns it); false without the
    // blueprint.
    bool Hold(const char* name, int* calls = nullptr)
    {
        CommandBPDatabase* database = CommandBPDatabase::Instance();
        return database != nullptr &&
               database->RegisterFunction(name, new HoldingFunction(calls)) != 0;
    }

private:
    TempFolder m_folder;
    bool m_aliased = false;
    bool m_created = false;
};

// The blueprint of the name: the database's (a placeholder with as many parameters as
// arguments is added there when it lacks the name), or a free-standing placeholder without one.
inline std::shared_ptr<const CommandBP> CommandBPOf(const char* name, size_t arguments)
{
    const auto count = static_cast<int32_t>(arguments);
    if (CommandBPDatabase* database = CommandBPDatabase::Instance())
    {
        std::shared_ptr<const CommandBP> found = database->FindCommandBP(name);
        return found != nullptr ? found : database->AddPlaceholder(name, count);
    }
    return MakePlaceholderCommandBP(name, count);
}

// An argument of the text; a text beginning with '%' binds it to the variable of the rest.
inline dca::ActionCommand::Argument ArgumentOf(const std::string& text)
{
    dca::ActionCommand::Argument argument;
    argument.value = dca::GetKey(text);
    if (!text.empty() && text[0] == '%')
    {
        argument.variable = dca::GetKey(text.substr(1));
    }
    return argument;
}

// A command of the named blueprint with its arguments as texts, in blueprint order.
inline dca::ActionCommand MakeCommand(const char* name,
                                      const std::vector<std::string>& arguments = {},
                                      float time = 0.0f)
{
    dca::ActionCommand command;
    command.bp = CommandBPOf(name, arguments.size());
    command.time = time;
    for (const std::string& text : arguments)
    {
        command.arguments.push_back(ArgumentOf(text));
    }
    return command;
}

// A command of a free-standing blueprint that has exactly these parameters (name, value), as
// a tool writes one that knows no command blueprint database.
inline dca::ActionCommand MakeNamedCommand(
    const char* name, const std::vector<std::pair<std::string, std::string>>& arguments)
{
    auto bp = std::make_shared<CommandBP>();
    bp->name = name;
    dca::ActionCommand command;
    for (const auto& [parameter, value] : arguments)
    {
        bp->parameters.emplace_back().name = parameter;
        command.arguments.push_back(ArgumentOf(value));
    }
    command.bp = std::move(bp);
    return command;
}

inline dca::Action MakeAction(const char* name, std::vector<dca::ActionCommand> commands)
{
    dca::Action action;
    action.name = dca::GetKey(name);
    action.commands = std::move(commands);
    return action;
}
}  // namespace testsupport
