// Fuzz target: the mission-editor command configuration (mecommand.lua) over arbitrary Lua
// text. Whatever the text, reading ends; a refused text leaves both filters empty.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzzcheck.h"
#include "game/gamemod/mod/mecommandfunctions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    MECommand::Filters filters;
    if (!MECommand::LoadFiltersText(text, filters))
    {
        fuzzsupport::Check(filters.stateMachines.empty() && filters.variables.empty());
    }
    return 0;
}
