// Fuzz target: an animator blueprint (".ABP") over arbitrary bytes: the text through the
// data-safe loader, then the same bytes as a file that AnimatorBlueprint loads and post-loads.
// Bad text is refused or logged as content; nothing else may happen.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "fuzzinputfile.h"
#include "game/simvis/animatorblueprint.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile file("abp", ".abp");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    {
        Velloc state("fuzz");
        VellocSave::LoadLuaText(state, text, "=fuzz");
    }
    AnimatorBlueprint blueprint;
    if (blueprint.Load(file.Write(data, size).c_str()))
    {
        blueprint.PostLoad();
        (void)blueprint.GetModelCount();
    }
    return 0;
}
