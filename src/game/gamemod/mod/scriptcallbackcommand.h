#pragma once

// A script callback as a recorded player order: what the HUD triggers on local input (building
// placement, submenu and construction-menu navigation, hint points) must not run the scenario's
// script on one machine alone. The HUD sends PCMD_ScriptCallback naming a global function of
// the scenario's script and its arguments; every machine calls that function inside the step
// that executes the order, and the replay carries it like any other order.
//
// Payload (custom data kind ScriptCallbackData), little-endian: u8 name length (1 to
// kMaxNameLength), the name's bytes, u8 argument count (at most kMaxArguments), then per
// argument a u8 type and its value: AT_Number an IEEE double (8 bytes), AT_Boolean a u8 (0 or
// 1), AT_String a u8 length and its bytes (at most kMaxStringLength).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct lua_State;
class Vesk;
class WorldCommand;

struct ScriptCallbackArg
{
    enum Type : uint8_t
    {
        AT_Number = 0,
        AT_Boolean = 1,
        AT_String = 2,
    };
    Type type = AT_Number;
    double number = 0.0;
    bool boolean = false;
    std::string text;

    static ScriptCallbackArg Number(double value);
    static ScriptCallbackArg Boolean(bool value);
    static ScriptCallbackArg String(std::string value);
    bool operator==(const ScriptCallbackArg& other) const;
};

struct ScriptCallbackCall
{
    static constexpr size_t kMaxNameLength = 255;
    static constexpr size_t kMaxArguments = 16;
    static constexpr size_t kMaxStringLength = 255;

    std::string name;
    std::vector<ScriptCallbackArg> arguments;
};

// False (the command unchanged) for an empty or too long name, too many arguments or a too
// long string argument.
bool PackScriptCallback(WorldCommand& command, const ScriptCallbackCall& call);
// False when the command carries no such call or it does not read whole (trailing bytes too).
bool UnpackScriptCallback(const WorldCommand& command, ScriptCallbackCall& out);

// The names an order may call: only functions the script itself handed over as callbacks (in
// the step, so every machine keeps the same list), never any other global of the state, such as
// a bound engine function. Kept in the state's registry; a name stays allowed once given.
void AllowScriptCallback(lua_State* state, const std::string& name);
bool IsScriptCallbackAllowed(lua_State* state, const std::string& name);

// The order's execution inside the step: the global function of that name is called with the
// arguments within the script's instruction budget. A name the script never handed over, or
// that finds no function, is logged as a warning of the scripting log; a failing function is
// logged by the state. False then.
bool RunScriptCallback(Vesk& vesk, const ScriptCallbackCall& call);
