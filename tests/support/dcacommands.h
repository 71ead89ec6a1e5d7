#pragma once

// Data-condition-action commands for tests that build actions in code: a command blueprint
// database made from a small text for the life of a fixture (so actions read back from chunks
// share the blueprints of the ones written), and commands of a named blueprint with their
// arguments as texts.

#include <string>
#include <utility>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "support/tempfolder.h"

namespace testsupport
{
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

// A command of the named blueprint with its arguments as texts, in blueprint order; a text
// beginning with '%' binds the argument to the variable of the rest.
inline dca::ActionCommand MakeCommand(const char* name,
                                      const std::vector<std::string>& arguments = {},
                                      float time = 0.0f)
{
    dca::ActionCommand command;
    command.bp = CommandBPOf(name, arguments.size());
    command.time = time;
    for (const std::string& text : arguments)
    {
        dca::ActionCommand::Argument argument;
        argument.value = dca::GetKey(text);
        if (!text.empty() && text[0] == '%')
        {
            argument.variable = dca::GetKey(text.substr(1));
        }
        command.arguments.push_back(argument);
    }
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
