// Fuzz target: the string-table reader over arbitrary bytes. It must refuse bad input cleanly
// and leave the table usable.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/localizer/stringtable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    loc::StringTable table;
    table.Load({data, size}, nullptr);
    return 0;
}
