#pragma once

// Whole-file reads and replacing writes for Lua text: aliased paths go through FilePath,
// paths without an alias are disk paths.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/filesystem/bytestream.h"

namespace velloc
{
// Lua files larger than this are refused.
constexpr size_t kMaxSourceBytes = 64u << 20;

// False with a line of text in `error` when the file does not open, cannot be read whole or is
// larger than `maxBytes`.
bool ReadSourceFile(const std::string& path, size_t maxBytes, std::string& out, std::string& error);
bool ReadSourceStream(fs::ByteStream& stream, size_t maxBytes, std::string& out,
                      std::string& error);

// Writes through a temporary file renamed over the old one, so a failed write leaves the old
// file whole.
bool WriteFileReplacing(const std::string& path, std::string_view data, std::string& error);
}  // namespace velloc
