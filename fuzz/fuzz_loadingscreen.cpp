// Fuzz target: a loading screen's "loading_screen.lua" over arbitrary text, loaded as data.
// Whatever the tables hold, the record keeps at most three icons of at most 255 characters,
// a description of at most 8191 characters, and reading it twice into fresh records gives
// the same record.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "fuzzcheck.h"
#include "game/gamemodui/loadingscreeninfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
using fuzzsupport::Check;

void CheckRecord(const LoadingScreenInfo& info)
{
    Check(info.GetIconCount() <= LoadingScreenInfo::kMaxIcons);
    for (size_t index = 0; index < info.GetIconCount(); ++index)
    {
        Check(info.GetIcon(index).size() <= LoadingScreenInfo::kMaxIconLength);
    }
    Check(info.GetIcon(info.GetIconCount()).empty());
    Check(info.GetDescription().GetText().size() <= kMaxDescriptionLength);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Velloc state("fuzz_loadingscreen");
    if (!VellocSave::LoadLuaText(state, text, "loading_screen.lua", VellocSave::Mode::Data))
    {
        return 0;
    }
    LoadingScreenInfo first;
    LoadingScreenInfo::Load(first, state);
    CheckRecord(first);
    Check(state.GetTableDepth() == 0);
    LoadingScreenInfo second;
    LoadingScreenInfo::Load(second, state);
    Check(second.GetIconCount() == first.GetIconCount());
    for (size_t index = 0; index < first.GetIconCount(); ++index)
    {
        Check(second.GetIcon(index) == first.GetIcon(index));
    }
    Check(second.GetTitle().GetText() == first.GetTitle().GetText());
    Check(second.GetDescription().GetText() == first.GetDescription().GetText());
    return 0;
}
