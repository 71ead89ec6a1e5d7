#pragma once

// physmake's layout reader (docs/formats/physicsblueprint.md): the Lua table `PhysicsBlueprint`,
// read as data, becomes the description our blueprint file is written from; a file is printed
// back one line per part.

#include <cstddef>
#include <string>
#include <string_view>

#include "shared/havok/physicsblueprintfile.h"

namespace physmake
{
inline constexpr size_t kMaxLayoutBytes = 1u << 20;

// False, with "<context>: <what is wrong>" in `error`, for text that does not run, an unknown
// field, or a field of the wrong type or range.
bool ReadLayout(std::string_view text, const char* chunkName, Phy::BluePrintFile& out,
                std::string& error);
bool ReadLayoutFile(const std::string& path, Phy::BluePrintFile& out, std::string& error);

// One line per variable, system, body, constraint and mapping entry.
std::string DumpBluePrint(const Phy::BluePrintFile& file);
}  // namespace physmake
