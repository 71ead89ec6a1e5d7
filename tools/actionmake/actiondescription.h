#pragma once

// Action descriptions (docs/formats/actionmake.md): a Lua file read as data that leaves the
// globals `name` (the action's name) and `commands` (an array of {command=, time=, args={
// {name=, value=}, ... }}), turned into one "ACTN" chunk of an ".action" file. Every field is
// checked; anything else refuses the whole description with a message naming the command,
// the argument and the field.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/dataconditionaction/dcaaction.h"

namespace actionmake
{
// The largest description read, in bytes.
inline constexpr size_t kMaxDescriptionBytes = 1u << 20;

// Reads a description's text; false with `error` set (and `out` untouched) when it is refused.
bool ReadDescription(std::string_view text, const char* chunkName, dca::Action& out,
                     std::string& error);
// The bytes of the ".action" file of an action: one "ACTN" chunk.
std::vector<uint8_t> BuildActionFile(const dca::Action& action);
// Reads the description file and writes the action file (a temporary file renamed over the
// old one); false with `error` set, nothing written, on any failure.
bool MakeActionFile(const std::string& description, const std::string& output, std::string& error);
// Reads an ".action" file back; false with `error` set when it does not read.
bool CheckActionFile(const std::string& path, std::string& error);
// Every ".action" below the folder (sorted paths), each read back; the failures as
// "<path>: <why>" lines. The number of files checked.
size_t CheckFolder(const std::string& folder, std::vector<std::string>& failures);
}  // namespace actionmake
