// Fuzz target: the ini reader and the settings-file reader over arbitrary text. Both must
// refuse bad input with an error and never crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/util/configfile.h"
#include "engine/util/systemconfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    ConfigFile ini;
    if (ini.LoadFromBuffer(text, "fuzz"))
    {
        std::string value;
        ini.GetString("sound_enabled", value);
        (void)ini.ToText();
    }

    if (!SystemConfig::IsInitialized())
    {
        SystemConfig::Initialize();
    }
    SystemConfig::Instance().LoadFromText(text, "fuzz");
    return 0;
}
