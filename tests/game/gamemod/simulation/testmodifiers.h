#pragma once

// Modifier records made in code for the tests, owned by the test rather than the manager.

#include <memory>
#include <string>
#include <utility>

#include "game/gamemod/simulation/modifiers/modifier.h"

namespace simtest
{
inline std::unique_ptr<Modifier> MakeModifier(int32_t application, int32_t family, uint32_t index,
                                              int32_t usage, float value, std::string target = "")
{
    Modifier::Definition definition;
    definition.value = value;
    definition.kindIndex = index;
    definition.applicationType = application;
    definition.targetFamily = family;
    definition.usageType = usage;
    definition.targetTypeName = std::move(target);
    return std::make_unique<Modifier>(definition.ComputeLoadID(), definition, "test");
}
}  // namespace simtest
