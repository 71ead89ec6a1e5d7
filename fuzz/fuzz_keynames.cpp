// Fuzz target: key-combination names as the settings file ("consoleKey") and Lua ("bind") give
// them. A name either reads as a combination whose written name reads back as the same
// combination, or as the empty combination; nothing crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/platform/keynames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const Plat::Input::ComboKey combo = Plat::Input::GetComboKeyFromName(name);
    const std::string written = Plat::Input::GetComboKeyName(combo);
    if (combo.IsEmpty() != written.empty())
    {
        std::abort();
    }
    const Plat::Input::ComboKey again = Plat::Input::GetComboKeyFromName(written);
    if (Plat::Input::GetComboKeyName(again) != written || again.keyCount != combo.keyCount)
    {
        std::abort();
    }
    return 0;
}
