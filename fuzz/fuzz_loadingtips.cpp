// Fuzz target: the loading tips file over arbitrary text. Reading must either refuse the text
// and leave the set as it was, or give groups within the limits, none of them empty.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzzcheck.h"
#include "game/game/src/app/profile/loadingtips.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    LoadingTips::TipSet tips;
    tips.general.tips.push_back(u"kept");
    if (!LoadingTips::ReadTipsText(text, "fuzz", tips))
    {
        Check(tips.general.tips.size() == 1 && tips.races.empty() && tips.further.empty());
        return 0;
    }
    Check(tips.general.tips.size() <= LoadingTips::kMaxTipsPerGroup);
    Check(tips.races.size() <= LoadingTips::kMaxGroups);
    Check(tips.further.size() <= LoadingTips::kMaxGroups);
    for (const auto* groups : {&tips.races, &tips.further})
    {
        for (const LoadingTips::TipCategory& group : *groups)
        {
            Check(!group.tips.empty() && group.tips.size() <= LoadingTips::kMaxTipsPerGroup);
            Check(group.name.size() <= LoadingTips::kMaxNameLength);
        }
    }
    return 0;
}
