#pragma once

// The simulation-visual core: its animator command functions (by name), the splat commands,
// the queue of calls deferred to the main thread and the Lua library "SimVis". Main thread,
// except DeferCall, which any thread may call.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace SimVis
{
inline constexpr const char* kLuaLibraryName = "SimVis";

// Sets the core up and registers its animator command functions; false when it runs already.
bool Initialize(int32_t flags);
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

// Runs the deferred calls with the frame time.
void DeferCall(std::function<void()> call);
void RunDeferredCalls(float seconds);
}  // namespace SimVis
