#pragma once

// The command blueprint database: the description of every command an action may contain
// (name, help, named parameters with defaults), read from "config\CommandBPDatabase.lua" below
// the data folder as data (the data-safe loader), and the command functions registered under
// the commands' names. The file lists the commands as an array, so their order is the file's.
// A function whose parameters differ from its blueprint's by position is wrapped in a
// FunctionRemap, so actions store arguments in blueprint order while the function reads its
// own. One database at a time, counted (Create/Release). Main thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/dataconditionaction/dcacontext.h"

struct CommandParameterBP
{
    std::string name;
    std::string help;
    std::string defaultValue;  // "default"; a leading '%' binds the argument to a variable
    std::vector<std::string> values;
    std::string valueType;
    std::string valueBrowsePath;
    std::string valueBrowsePathLocale;
    std::string valueBrowsePathFinal;
    friend bool operator==(const CommandParameterBP&, const CommandParameterBP&) = default;
};

struct CommandBP
{
    std::string name;
    std::string help;
    std::vector<CommandParameterBP> parameters;
    friend bool operator==(const CommandBP&, const CommandBP&) = default;
};

// Help text of a placeholder blueprint, made for a command an action names and the file lacks.
inline constexpr const char* kPlaceholderHelp =
    "Dummy : command is missing from CommandBPDatabase.lua file.";
// A placeholder with parameters "Parameter 0" .. "Parameter n-1".
std::shared_ptr<CommandBP> MakePlaceholderCommandBP(const char* name, int32_t parameterCount);

class FunctionRemap : public dca::CommandFunction
{
public:
    // Takes the function.
    FunctionRemap(std::shared_ptr<const CommandBP> bp, dca::CommandFunction* function);
    ~FunctionRemap() override;
    int32_t GetParameterCount() const override;
    const char* GetParameterName(int32_t index) const override;
    void Execute(const dca::CommandCall& call, float lateness, dca::Context& context,
                 dca::Data* data) override;
    // Passed on to the wrapped function.
    void SetByteOption(uint8_t option) override;
    bool ModifiesContext() const override;
    dca::CommandFunction* GetFunction() const { return m_function; }
    const std::vector<int32_t>& GetBpToFunction() const { return m_bpToFunction; }
    const std::vector<int32_t>& GetFunctionToBp() const { return m_functionToBp; }

private:
    std::shared_ptr<const CommandBP> m_bp;
    dca::CommandFunction* m_function;  // owned
    std::vector<int32_t> m_bpToFunction;
    std::vector<int32_t> m_functionToBp;
};

class CommandBPDatabase
{
public:
    // First use: makes the database and loads folder + "config\CommandBPDatabase.lua"; a
    // failed load makes nothing and gives false. Later uses raise the count.
    static bool Create(const char* dataFolder);
    // Lowers the count; at 0 deletes the database (functions and blueprints with it; actions
    // keep their shared blueprints).
    static void Release();
    // Null when none exists.
    static CommandBPDatabase* Instance();

    // Loads the file as data; false (traced) when it is not a proper Lua file, has no table
    // "CommandBPDatabase", or is unreadable ("CommandBPDatabase : [%s] is not a proper .lua
    // file." / "... does not contain [%s]."). Non-table entries are traced and skipped.
    bool Load(const char* path);
    // Reads a file's text as the loader does (tests and tools).
    bool LoadText(const char* text, const char* chunkName);

    // First blueprint with that name (case-sensitive); null when none.
    std::shared_ptr<const CommandBP> FindCommandBP(const char* name) const;
    std::shared_ptr<const CommandBP> AddPlaceholder(const char* name, int32_t parameterCount);
    size_t GetBlueprintCount() const { return m_blueprints.size(); }
    const CommandBP& GetBlueprint(size_t index) const { return *m_blueprints[index]; }

    // Takes the function. 0 (function deleted, traced "CommandBPDatabase - Unable to register
    // function [%s] due to missing CommandBP.") when no blueprint has the name; otherwise a
    // new id (a FunctionRemap when the parameters differ by position or name); an earlier
    // function of the name is replaced.
    int32_t RegisterFunction(const char* name, dca::CommandFunction* function);
    // Nothing for id 0, an unknown name, or an id a later registration replaced.
    void UnregisterFunction(const char* name, int32_t id);
    // Null when none is registered.
    dca::CommandFunction* FindFunction(const char* name) const;
    size_t GetFunctionCount() const { return m_functions.size(); }

private:
    CommandBPDatabase() = default;
    ~CommandBPDatabase();
    struct FunctionEntry
    {
        std::string name;
        dca::CommandFunction* function = nullptr;  // owned
        int32_t id = 0;
    };

    std::vector<std::shared_ptr<CommandBP>> m_blueprints;  // file order, then placeholders
    std::vector<FunctionEntry> m_functions;                // registration order
    int32_t m_nextId = 1;
};
