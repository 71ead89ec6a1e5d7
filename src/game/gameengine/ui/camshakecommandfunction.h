#pragma once

// The data-condition-action command function "camshake": animation events shake the camera
// with it. Its five parameters are "duration", "target" (a marker of the context whose position
// is the shake's centre; an unknown marker stands for the context itself), "intensity",
// "radius" and "falloff"; the shake starts only when the four numbers are all above 0. It
// reaches the camera manager, never the simulation.

#include <cstdint>
#include <map>
#include <string>

#include "engine/util/dcakey.h"

namespace dca
{
class Context;
}  // namespace dca

class CamShakeCommandFunction
{
public:
    static constexpr const char* kName = "camshake";
    static constexpr int32_t kParameterCount = 5;

    // The call's arguments by parameter name.
    using Arguments = std::map<std::string, dca::Key>;

    int32_t GetParameterCount() const { return kParameterCount; }
    // Null (no name) for an index outside 0 .. 4.
    static const char* GetParameterName(int32_t index);
    bool Precache() const { return true; }
    bool ModifiesContext() const { return false; }
    // False, traced, when the shake was refused (no context, a value not above 0).
    bool Execute(const Arguments& arguments, dca::Context* context) const;

    // Registers the name with the command function registry (SimVis).
    static bool Register();
    static bool Unregister();
};
