#pragma once

// The deformation kinds' data files: "data:simulation\deformdata\<name>.lua", one kind each
// (docs/formats/deformdata.md). The file is outside input: it runs in a fresh Lua state in
// data mode (no file, process or module access, an instruction and a memory limit), its size
// is bounded, and every count, size and value is checked against the kind's bounds. A bad file
// defines no kind; the content message names the file and the key.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/corvane/collision/terraindeformmanager.h"

namespace DeformData
{
constexpr size_t kMaxFileBytes = size_t{8} << 20;
constexpr size_t kMaxMemoryBytes = size_t{48} << 20;  // the Lua state may grow by
constexpr size_t kMaxNameLength = 64;

// A name is 1 .. 64 letters, digits, '_' and '-': it never leaves the folder.
bool IsValidName(std::string_view name);
// The file of a valid name.
std::string MakePath(std::string_view name);

// Reads a kind from the file's text; false with the key at fault ("" for the file as a whole)
// and the reason, `kind` untouched.
bool Parse(std::string_view text, const char* chunkName, TerrainDeformKind& kind, std::string& key,
           std::string& error);
// Reads the kind of a name from its file; false with a content message naming the file and
// the key, `kind` untouched. The manager's kind reader.
bool Load(const std::string& name, TerrainDeformKind& kind);
}  // namespace DeformData
