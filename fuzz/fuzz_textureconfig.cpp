// Fuzz target: the texture configuration reader over arbitrary Lua text. A bad file must leave
// a configuration whose every lookup stays inside its rows.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shared/renderanim/textureconfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ra::TextureConfig config;
    config.ReadText(text, "fuzz");
    for (int32_t setting : {-1, 0, 1, 100})
    {
        config.ApplyDetailSetting(setting);
        for (int32_t type = -1; type < ra::TextureConfig::kTypeCount; ++type)
        {
            const int32_t drop = ra::MipDropForName("data:art\\units\\tank_nrm", type, &config);
            if (drop < 0 || drop > ra::TextureConfig::kMaxDrop)
            {
                __builtin_trap();
            }
        }
    }
    return 0;
}
