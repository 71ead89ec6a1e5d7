#pragma once

// The simulation-visual layer as the application starts and stops it: the command blueprint
// database with the action database (the step before), the material manager, the visual
// manager, the animator blueprint source, the visual factories (through a registration hook),
// the animator command functions, the splat commands and the Lua library "SimVis" (with the
// console command "dca_reload_actions"). Main thread.

#include <cstdint>
#include <string>
#include <vector>

struct lua_State;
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

// Further commands bound into a Lua state when the library "SimVis" registers there and
// removed when it unregisters (the scene views' debug commands); null binds none.
using LuaBindingHook = void (*)(lua_State*);
void SetLuaBindingHooks(LuaBindingHook bind, LuaBindingHook unbind);

// The start-up step before the layer: the command blueprint database of the data folder, then,
// when it was made, the action database of the action folder (watched where the platform can).
// 1 when both exist, 2 otherwise (a database made for a failed step is released again).
inline constexpr const char* kDataFolder = "DATA:";
inline constexpr const char* kActionFolder = "DATA:Art\\Actions\\";
int32_t LoadCommandDatabases(const char* dataFolder, const char* actionFolder);
// The action database goes, then the command blueprint database is released.
void UnloadCommandDatabases();
// The game's precache of the global actions: traces "GAME -- Precaching Action" and, unless
// `skip` (the switch "noprecache"), reloads the action database and precaches it. False when
// skipped or without an action database.
bool PrecacheActions(bool skip);
// The console's "dca_reload_actions": the action database's Reload; false without one.
bool ReloadActions();

// The default animator blueprint (kMissingAbpPath) stands in for every blueprint that cannot
// be loaded: the start-up stops fatally ("Unable to load default ABP '<path>'!") when its file
// is missing.
void RequireDefaultBlueprint();

// Starts the material manager, the visual manager and the blueprint source, registers the visual
// factories and the animator command functions (those with a function registered with the command
// blueprint database when it exists, keeping their ids). False when the layer runs already, when
// the visual manager or the blueprint source exist already or when a command function cannot be
// registered; a failure undoes what this call made.
bool Initialize(int32_t flags);
// In order: the Lua library "SimVis" leaves the multithreaded state; the splat commands, then
// "sound_attach" and "marker_remember" are unregistered; the dispatcher is flushed (its calls
// dropped: their sessions are gone); the remaining command functions go; the visual manager
// shuts down ("Viz::Manager not initialized." when none runs); the blueprint source and the
// material manager go.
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
