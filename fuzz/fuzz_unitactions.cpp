// Fuzz target: script function names and the blueprint actions of units. An input starting
// with '#' is a name: it goes through the path check and, on a bare Lua state holding a few
// tables, through the lookup, which must leave the stack as it found it and never run code. Any
// other input is a blueprint text whose top-level tables load as action lists (the script
// call, filter, evacuate, taunt, hold, stance and rout actions among them), are validated and
// run on a position and without an owner; the script host they reach stops the process if a
// name that is not a dotted path of identifiers ever gets to it.

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "actionlistrun.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/memory/mempool.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/mod/veskscripthost.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/core/actionworld.h"
#include "game/gamemod/simulation/actions/core/registergameactions.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/actions/scenarioscripthost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// Answers true for every path it is given, after checking that it is a path.
class CheckingHost final : public ScenarioScriptHost
{
public:
    CallResult CallPlain(std::string_view path) override { return Check(path); }
    CallResult CallPredicate(std::string_view path, const ScriptArgument&,
                             const ScriptArgument&) override
    {
        return Check(path) == CR_True && (++calls % 3) != 0 ? CR_True : CR_False;
    }
    void FatalError(const std::string&) override {}
    static CallResult Check(std::string_view path)
    {
        if (!IsScriptFunctionPath(path))
        {
            std::abort();
        }
        return CR_True;
    }
    uint32_t calls = 0;
};

void LookUp(std::string_view name)
{
    const bool accepted = IsScriptFunctionPath(name);
    lua_State* state = luaL_newstate();
    lua_newtable(state);
    lua_pushnumber(state, 1.0);
    lua_setfield(state, -2, "b");
    lua_setglobal(state, "a");
    lua_pushnumber(state, 2.0);
    lua_setglobal(state, "n");
    const int top = lua_gettop(state);
    VeskScriptHost::PushPath(state, name);
    if (lua_gettop(state) != top + 1 || (!accepted && !lua_isnil(state, -1)))
    {
        std::abort();
    }
    lua_close(state);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered =
        (GameActions::RegisterActionCreators(), GameActions::RegisterEffectActionCreators(), true);
    (void)registered;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!text.empty() && text.front() == '#')
    {
        LookUp(text.substr(1));
        return 0;
    }
    AttributeTree tree;
    AttrReadError error;
    if (!AttrText::Parse(text, tree, error))
    {
        return 0;
    }
    CheckingHost host;
    ScenarioScriptHost::SetInstance(&host);
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    RunTopLevelActionLists(tree, registry, "fuzz\\units", 8, true);
    ScenarioScriptHost::SetInstance(nullptr);
    registry.DestroyAll();
    MemPoolClear(GetActionInfoPool());
    return 0;
}
