// Fuzz target: the survival mode's recovery-code parser over arbitrary text. The first byte
// gives the length of the player's name (as UTF-16 units taken two bytes each), the rest is the
// code. An accepted code must decode only entries within their fields; a refused one must leave
// the records as they were.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzzcheck.h"
#include "shared/assist/recoverycode.h"

namespace
{
using fuzzsupport::Check;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const size_t nameUnits = data[0] % 20;
    size_t at = 1;
    std::u16string name;
    for (size_t i = 0; i < nameUnits && at + 1 < size; ++i, at += 2)
    {
        name += static_cast<char16_t>(data[at] | data[at + 1] << 8);
    }
    const std::string_view code(reinterpret_cast<const char*>(data + at), size - at);

    RecoveryHeroEntries entries;
    entries[0].extra[0] = 5;
    if (ParseRecoveryCode(code, name, entries))
    {
        Check(code.size() == 29 && !name.empty() && name.size() <= 15);
        for (const RecoveryHeroEntry& e : entries)
        {
            Check(e.hero >= 0 && e.hero <= 7 && e.level >= 0 && e.level <= 31 && e.prestige >= 0 &&
                  e.prestige <= 3 && e.experience == 0);
        }
    }
    else
    {
        Check(entries[0].hero == 7 && entries[0].level == 0 && entries[0].prestige == 0);
    }
    Check(entries[0].extra[0] == 5);
    return 0;
}
