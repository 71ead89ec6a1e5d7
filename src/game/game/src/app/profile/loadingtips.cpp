#include "game/game/src/app/profile/loadingtips.h"

#include <algorithm>
#include <cstdlib>

#include "engine/base/asciicase.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"

namespace LoadingTips
{
namespace
{
std::string Truncated(const std::string& name)
{
    return name.size() > kMaxNameLength ? name.substr(0, kMaxNameLength) : name;
}

TipCategory* FindUsable(std::vector<TipCategory>& categories, const std::string& name)
{
    for (TipCategory& category : categories)
    {
        if (base::EqualsNoCase(category.name, name) && !category.IsExhausted())
        {
            return &category;
        }
    }
    return nullptr;
}
}  // namespace

bool TipCategory::IsExhausted() const
{
    return highest >= static_cast<int32_t>(tips.size()) - 1;
}

std::string ProfileKeyOf(const std::string& name)
{
    std::string key = name;
    const size_t slash = key.find_last_of("/\\:");
    if (slash != std::string::npos)
    {
        key.erase(0, slash + 1);
    }
    const size_t dot = key.find_last_of('.');
    if (dot != std::string::npos)
    {
        key.erase(dot);
    }
    for (char& c : key)
    {
        c = c == '-' ? '_' : base::ToLowerAscii(c);
    }
    return key;
}

std::u16string PickLoadingTip(TipSet& tips, const std::vector<std::string>& raceNames,
                              const std::string& scenarioCategory, PlayerProfile* profile,
                              const std::function<int()>& random)
{
    TipCategory* taken = nullptr;
    for (const std::string& race : raceNames)
    {
        taken = FindUsable(tips.races, race);
        if (taken != nullptr)
        {
            tips.currentName = Truncated(taken->name);
            break;
        }
    }
    if (taken == nullptr && tips.currentName != kGenericCategory && !tips.general.tips.empty())
    {
        tips.currentName = kGenericCategory;
        taken = &tips.general;
    }
    if (taken == nullptr && !tips.further.empty())
    {
        taken = FindUsable(tips.further, scenarioCategory);
        if (taken == nullptr)
        {
            const int draw = random ? random() : std::rand();
            taken = &tips.further[static_cast<unsigned>(draw) % tips.further.size()];
        }
    }
    if (taken == nullptr || taken->tips.empty())
    {
        return {};
    }

    if (taken->next < 0 || taken->next >= static_cast<int32_t>(taken->tips.size()))
    {
        taken->next = 0;
    }
    std::u16string text = taken->tips[static_cast<size_t>(taken->next)];
    taken->highest = std::max(taken->highest, taken->next);
    ++taken->next;

    if (profile != nullptr)
    {
        const std::string key = ProfileKeyOf(taken->name);
        profile->SetFloat(kProfileTable, (key + "_next").c_str(), static_cast<float>(taken->next));
        profile->SetFloat(kProfileTable, (key + "_highest").c_str(),
                          static_cast<float>(taken->highest));
        profile->SetString(kProfileTable, kLastSeenKey, ProfileKeyOf(tips.currentName));
        profile->Save();
    }
    return text;
}

PlayerProfile* CurrentProfile()
{
    PlayerProfileMan* manager = PlayerProfileMan::Instance();
    return manager != nullptr ? manager->GetCurrentProfile() : nullptr;
}
}  // namespace LoadingTips
