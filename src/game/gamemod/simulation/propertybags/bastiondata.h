#pragma once

// The survival-mode tuning ("bastion", group type 7, required): per hero blueprint the
// wargear granted at each level and prestige level, level and prestige titles and images, the
// hero's UI description; performance ratings by score, the multi-kill window and the mode's
// paperdoll settings. Wargear is also numbered compactly (16 bits, 0xFFFF for none) over all
// heroes' level lists and then all their prestige lists.
//
//   bastion = {
//       heroes = { {
//           blueprint = "sbps\vendrake\ford_warden",
//           leveling = { { level_title = "Recruit", level_image = "lvl1",
//                          wargear = { "wargear\wargear\ember_blade" } } },
//           prestige_levels = { { level_title = "Ashborn", wargear = { ... } } },
//           ui_info = { name = "Warden", banner_image = "warden_banner" },
//       } },
//       performance_ratings = { { score = 1000, title = "Stalwart" } },
//       multi_kill_max_ticks = 1.5,     -- seconds, kept in ticks
//       paperdolls = { ... },
//   }

#include <cstdint>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/localizer/locstring.h"
#include "game/gamemod/simulation/propertybags/paperdollsettings.h"
#include "game/gamemod/simulation/propertybags/racebag.h"

namespace ModTuning
{
class BastionData final : public PropertyBagTemplate<BastionData, BGT_Tuning, true>
{
public:
    static const PropertyBagKey kKey;
    static constexpr uint16_t kNoWargear = 0xFFFF;
    // The 16-bit index leaves room for 32767 entries; a longer sequence is refused at load.
    static constexpr size_t kMaxWargearEntries = 32767;
    static constexpr size_t kMaxImageLength = 255;

    using GroupList = std::vector<const PropertyBagGroup*>;

    struct HeroTuning
    {
        const PropertyBagGroup* hero = nullptr;
        std::vector<GroupList> levelWargear;
        std::vector<GroupList> prestigeWargear;
        std::vector<LocString> levelTitles;
        std::vector<std::string> levelImages;
        std::vector<std::string> levelBackgroundImages;
        std::vector<LocString> prestigeTitles;
        std::vector<std::string> prestigeImages;
        RaceBag::HeroInfo info;  // its unitSbp stays null: `hero` is the blueprint
    };
    struct PerformanceRating
    {
        int64_t score = 0;
        LocString title;
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    // Compact wargear numbering; kNoWargear when no list holds the group.
    uint16_t GetWargearIndex(const PropertyBagGroup* wargear) const;
    // Null for an index with bit 15 set or beyond the sequence.
    const PropertyBagGroup* GetWargearByIndex(uint16_t index) const;

    // The first wargear of level (prestige) list n of the hero; null when absent or empty.
    const PropertyBagGroup* GetLevelWargear(const PropertyBagGroup* hero, int32_t n) const;
    const PropertyBagGroup* GetPrestigeWargear(const PropertyBagGroup* hero, int32_t n) const;
    // Title n of the hero's levels or prestige levels; the empty text when absent.
    LocString GetLevelTitle(const PropertyBagGroup* hero, int32_t n, bool prestige) const;
    // Prestige image n with `prestige`, else background image n with `background`, else level
    // image n; empty when absent.
    std::string GetLevelImage(const PropertyBagGroup* hero, int32_t n, bool background,
                              bool prestige) const;

    std::vector<HeroTuning> heroes;
    std::vector<PerformanceRating> performanceRatings;
    int32_t multiKillWindow = 10;  // ticks
    PaperdollSettings paperdolls;

private:
    // Every wargear of the numbering, in order.
    std::vector<const PropertyBagGroup*> m_wargearSequence;
};
}  // namespace ModTuning
