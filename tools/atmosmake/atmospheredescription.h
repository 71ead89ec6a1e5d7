#pragma once

// atmosmake's description reader and file writer (docs/formats/atmosphere.md): the Lua table
// `Atmosphere`, read as data, becomes an ra::Atmosphere whose "APRE" file WriteAtmosphere
// makes; a file is printed back block by block.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ra
{
class Atmosphere;
}

namespace atmosmake
{
inline constexpr size_t kMaxDescriptionBytes = 1u << 20;
inline constexpr int32_t kMaxImageSide = 1024;  // light map and normals painted by the tool

// The description text into the atmosphere (every block not given keeps its defaults). False,
// with "<field>: <what is wrong>" in `error`, for text that does not run or a field of the
// wrong type or range; the atmosphere may then be partly filled.
bool ReadDescription(std::string_view text, const char* chunkName, ra::Atmosphere& atmosphere,
                     std::string& error);
bool ReadDescriptionFile(const std::string& path, ra::Atmosphere& atmosphere, std::string& error);

// The file: "APRE" 1001 around the "ATMO" folder.
std::vector<uint8_t> WriteAtmosphereFile(const ra::Atmosphere& atmosphere);
// Every chunk of the file (id, version, size) and every block's values, one line each; false,
// with the reader's reason in `error`, for a file that does not read.
bool DumpAtmosphereFile(const std::vector<uint8_t>& bytes, std::string& out, std::string& error);
}  // namespace atmosmake
