#pragma once

// The running match's scenario script in the developer console: while a match runs, its
// script state is the console context "VESK" (key from the engine settings'
// "consoleKey_VESK", colour 0xE1505050), and the session's executor runs that context's
// commands where they cannot interleave with a simulation step: the script state belongs to
// the simulation, whose steps may run on a worker thread. Commands for other states run at
// once, as the console's default executor runs them. Main thread.

#include <cstdint>
#include <functional>
#include <string>

class Console;
class Velloc;

namespace ScriptConsole
{
constexpr const char* kContextName = "VESK";
constexpr const char* kKeySetting = "consoleKey_VESK";
constexpr uint32_t kColour = 0xE1505050;

// Hands a command to whatever runs it between simulation steps.
using Deferrer = std::function<void(std::function<void()> command)>;

// Installs the session's executor and registers `state` as the "VESK" context with the key
// named `keyName`. Without a key name the executor is installed, no context is registered
// and "GAME -- Missing 'consoleKey_VESK' from application config file." is traced; false.
bool Attach(Console& console, Velloc& state, const std::string& keyName, Deferrer defer);
// Removes the context, restores the default executor; commands still waiting for their step
// boundary are dropped.
void Detach(Console& console, Velloc& state);
}  // namespace ScriptConsole
