#pragma once

// The scenario script host of a match over its Vesk state: a dotted path is resolved by raw
// table lookups from the state's globals (no metamethod runs, nothing is compiled), calls run
// within the script system's instruction budget, the stack is restored to its height before
// the call in every case, and fatal script errors go to the scripting log as warnings.

#include <string>
#include <string_view>

#include "game/gamemod/simulation/actions/scenarioscripthost.h"

class Vesk;
struct lua_State;

class VeskScriptHost final : public ScenarioScriptHost
{
public:
    explicit VeskScriptHost(Vesk& vesk) : m_vesk(vesk) {}

    CallResult CallPlain(std::string_view path) override;
    CallResult CallPredicate(std::string_view path, const ScriptArgument& first,
                             const ScriptArgument& second) override;
    void FatalError(const std::string& text) override;

    // Pushes the value the path leads to (nil when a part is missing or a step is not a
    // table); a text that is not a path pushes nil.
    static void PushPath(lua_State* state, std::string_view path);

private:
    Vesk& m_vesk;
};
