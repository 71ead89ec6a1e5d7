#pragma once

// What the simulation asks of the scenario's scripts: a call of a script function named by a
// dotted path of identifiers ("Name" or "Table.Name"), found by table lookups from the
// scenario script state's globals and never compiled from the text. Calls run only in the
// scenario's own script state, never in the program's global one, whose contents may differ
// between machines. The mod installs the host of a match (none: no script runs). Simulation
// thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/math/vector.h"

class Entity;
class Player;
class Squad;

// One argument of a script call; a null entity is passed as nil.
struct ScriptArgument
{
    enum Kind : uint8_t
    {
        SA_Entity = 0,
        SA_Squad = 1,
        SA_Player = 2,
        SA_Position = 3,
    };
    Kind kind = SA_Entity;
    Entity* entity = nullptr;
    Squad* squad = nullptr;
    Player* player = nullptr;
    Math::Vector3f position;
};

class ScenarioScriptHost
{
public:
    enum CallResult : int32_t
    {
        CR_NoFunction = 0,  // the path leads to nil
        CR_NotFunction,     // it leads to a value that is not a function
        CR_Failed,          // the call raised a script error, or its answer was not usable
        CR_True,
        CR_False,
    };

    // The longest path a blueprint may name.
    static constexpr size_t kMaxPathLength = 256;

    virtual ~ScenarioScriptHost() = default;

    // Calls the function without arguments or results; CR_True when it ran.
    virtual CallResult CallPlain(std::string_view path) = 0;
    // Calls the function with the two arguments for one result: a boolean, or a number (true
    // when not 0); any other result is CR_Failed.
    virtual CallResult CallPredicate(std::string_view path, const ScriptArgument& first,
                                     const ScriptArgument& second) = 0;
    // The script system's report of a fatal script error.
    virtual void FatalError(const std::string& text) = 0;

    // Null when no match has installed one.
    static ScenarioScriptHost* Instance();
    static void SetInstance(ScenarioScriptHost* host);
};

// Whether the text is a dotted path of Lua identifiers: one to kMaxScriptPathParts parts of a
// letter or '_' followed by letters, digits and '_', none of them a Lua keyword, joined by
// single dots, at most ScenarioScriptHost::kMaxPathLength characters.
inline constexpr size_t kMaxScriptPathParts = 8;
bool IsScriptFunctionPath(std::string_view text);
