#pragma once

// The simulation-visual layer as the application starts and stops it: the visual manager, the
// animator blueprint source, the visual factories (through a registration hook), the animator
// command functions (by name), the splat commands and the Lua library "SimVis". Main thread.

#include <cstdint>
#include <string>
#include <vector>

namespace Viz
{
class Manager;
}

namespace SimVis
{
inline constexpr const char* kLuaLibraryName = "SimVis";

// Registers the visual factories with the visual manager (the animator visuals' "Art" one and
// the terrain's); called by Initialize once the manager runs. Null registers none.
using VisualFactoryRegistration = void (*)(Viz::Manager& visuals);
void SetVisualFactoryRegistration(VisualFactoryRegistration registration);

// Starts the visual manager and the blueprint source, registers the visual factories and the
// animator command functions. False when the layer runs already, when the visual manager or
// the blueprint source exist already or when a command function cannot be registered; a
// failure undoes what this call made.
bool Initialize(int32_t flags);
// In order: the Lua library "SimVis" leaves the multithreaded state; the splat commands, then
// "sound_attach" and "marker_remember" are unregistered; the dispatcher is flushed (its calls
// dropped: their sessions are gone); the remaining command functions go; the visual manager
// shuts down ("Viz::Manager not initialized." when none runs); the blueprint source goes.
void Shutdown();
bool IsInitialized();

// Animator command functions by name.
bool RegisterCommandFunction(const std::string& name);
bool UnregisterCommandFunction(const std::string& name);
bool IsCommandFunctionRegistered(const std::string& name);
std::vector<std::string> GetCommandFunctionNames();
// The byte option of a registered function (0 when registered); false for an unknown name.
bool SetCommandFunctionOption(const std::string& name, uint8_t value);
bool GetCommandFunctionOption(const std::string& name, uint8_t& value);

// "splat_attach_fixed_pos" and "splat_orphan".
void RegisterSplatCommands();
void UnregisterSplatCommands();
}  // namespace SimVis
