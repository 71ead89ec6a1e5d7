#pragma once

// The UTF-8 text source of a string table (docs/formats/stringtable.md): one string per line
// as "<id><TAB><text>", '#' comment lines and blank lines skipped, escapes \\ \n \t \r \uXXXX.

#include <string>
#include <string_view>
#include <vector>

#include "engine/localizer/stringtable.h"

namespace loc
{
class StringTableSource
{
public:
    // Entries in source order. Fails with "line N: ..." on the first bad line.
    static bool Parse(std::string_view utf8, std::vector<StringTableEntry>& entries,
                      std::string* error);

    // Source text to compiled table bytes.
    static bool Compile(std::string_view utf8, std::vector<uint8_t>& bytes, std::string* error);
};
}  // namespace loc
