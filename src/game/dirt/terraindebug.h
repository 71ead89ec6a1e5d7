#pragma once

// The terrain's development switches: named debug states (on or off) that the terrain's render
// code consults, named debug values, the other switches the debug commands set (the overlay
// in the main pass, the texture dump request and its file name, and values only the commands
// keep), and the table of the 24 Lua commands "dirt_..." and "grass_..." that the engine
// layer's "GameEngine" library binds in a session started with "dev".
// Process-wide and unsynchronised: the commands run on the thread of the development Lua
// state (the main thread), the render code reads on the rendering thread.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/util/dictionary.h"
#include "engine/velloc/luabinding.h"

namespace Dirt
{
// A state never set reads as off.
bool GetDebugState(Dictionary::Key key);
// Sets or inserts the state and traces "<name> turned on" / "... off".
void SetDebugState(Dictionary::Key key, bool on);
// The same by name (interned).
bool GetDebugState(const char* name);

// The named debug states, a map kept as pairs sorted by key on the first lookup after an
// insertion.
class TerrainDebugStates
{
public:
    static bool Get(Dictionary::Key key);
    static void Set(Dictionary::Key key, bool on);
    // Every state back to off (tests).
    static void Clear();
};

// The named debug values: one value per key.
class TerrainDebugValues
{
public:
    // Replaces the key's value or inserts it.
    static void Set(Dictionary::Key key, float value);
    // False (out untouched) when the key has no value.
    static bool Get(Dictionary::Key key, float& out);
    // Removes the key's value; nothing when it has none.
    static void Remove(Dictionary::Key key);
    static size_t GetCount();
    static void Clear();
};

// The switches and stored values of the commands besides the states.
struct TerrainDebugSwitches
{
    static constexpr const char* kDefaultDumpFileName = "TerrainTexture.tga";

    bool showOverlay = false;  // the overlay over the main pass
    bool dumpRequest = false;  // cleared by the next pass that runs the texture debug views
    std::string dumpFileName = kDefaultDumpFileName;
    // Kept for the commands only; no drawing reads them.
    bool showCollision = false;
    bool showCollisionAABB = false;
    int32_t aabbVisLevel = 0;
    int32_t layerLimit = 0;
    int32_t lod = 0;
    float maxError = 0.0f;
    int32_t rootLevel = 0;
    float debugChunkRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool waterUpdateWithTightAABB = false;
};
TerrainDebugSwitches& GetTerrainDebugSwitches();
// Everything back to its start value, states and values included (tests).
void ResetTerrainDebug();

// The debug frames the commands use.
inline constexpr const char* kCollisionDebugFrame = "Dirt_Collision";
inline constexpr const char* kAABBDebugFrame = "QuadAABBTree";

// The Lua commands in table order: the 19 "dirt_" commands, then the 5 "grass_" commands.
// A command whose arguments are missing or of the wrong type does nothing.
const LuaBinding::StaticBound* GetTerrainDebugCommands();
size_t GetTerrainDebugCommandCount();
}  // namespace Dirt
