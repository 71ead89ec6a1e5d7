// Fuzz target: the key-binding file reader over arbitrary text. A file it cannot use must be
// refused and leave the bindings it had; nothing may crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/gamemodui/modinputbinder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    ModInputBinder binder;
    if (!binder.LoadKeyText("bindings = { halt = \"H\" }", "seed"))
    {
        std::abort();
    }
    const bool loaded = binder.LoadKeyText(text, "fuzz");
    ModInputBinder::KeyBinding binding;
    if (!loaded && !binder.FindKey("halt", binding))
    {
        std::abort();  // a refused file changed the bindings
    }
    for (const bool grid : {false, true})
    {
        binder.SetGridKeys(grid);
        for (const auto& [name, stored] : binder.GetKeys())
        {
            if (!binder.FindKey(name.c_str(), binding) || !binding.IsBound() || !stored.IsBound())
            {
                std::abort();
            }
        }
        for (const auto& [name, stored] : binder.GetGridTable())
        {
            if (!stored.IsBound() || (grid && !binder.FindKey(name.c_str(), binding)))
            {
                std::abort();
            }
        }
    }
    return 0;
}
