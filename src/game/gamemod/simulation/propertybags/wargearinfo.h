#pragma once

// The wargear bag of the tuning blueprint ("wargear", group type 7, required): what is common
// to all wargear rather than one item. It names the entity of a dropped item and its per-race
// attachments, the level window and chances of drops, the drop messages and their colours by
// quality, the slow-buff speed, recycling rewards, the wargear tag names and the UI maxima.
// After loading it lists every wargear blueprint under the unit wargear drop types that may
// drop it, and it picks the wargear a killed unit or a drop action produces.
//
//   wargear = {
//       wargear_drop_entity = "ebps\neutral\wargear_drop",   -- needs a wargear_drop_ext
//       wargear_drop_entity_attachments = { vendrake = { weapon = "drop_weapon", ... } },
//       wargear_drop_level_absolute_maximum = 20,            -- 0..1000
//       wargear_drop_level_minimum_offset = -2, wargear_drop_level_maximum_offset = 1,
//       wargear_drop_probabilities = { infantry_drop = 0.1, boss = 1 },   -- by drop type
//       wargear_type_drop_probabilities = { weapon = 1, armour = 0.5, ... },  -- by kind
//       acquired_message = loc(1), drop_message = loc(2), pickup_lifetime = 30,
//       message_colours = { common = { red = 1, green = 1, blue = 1 }, rare = ..., epic = ...,
//                           legendary = ..., consumable = ... },
//       buffs = { slow_buff_speed = 0.5 },
//       recycling = { base_reward = 10, common_multiplier = 1, ... },
//       wargear_tag_names = { loc(3), loc(4) },
//       max_range_ui = 60, max_damage_vs_infantry = 100, ...
//   }
//
// The drop type family must hold "boss", "mission_reward" and "none", and the drop entity
// must carry a wargear drop extension; otherwise the mod does not load. A table without a
// drop entity at all is a mod without wargear drops: nothing is checked and nothing drops.
//
// The selections draw only from the synchronised stream and keep their candidate lists
// between calls: simulation thread only, not re-entrant.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/localizer/locstring.h"
#include "engine/math/colour.h"
#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/simulation/propertybags/wargear.h"

class AttributesInterface;
class SimManager;

// The table's colour of "red", "green" and "blue" (default 1 each, clamped to 0..1), opaque,
// each channel the value times 255 truncated.
Math::Colour LoadMessageColour(AttributesInterface& attributes, std::string_view table);

namespace ModTuning
{
class WargearInfo final : public PropertyBagTemplate<WargearInfo, BGT_Tuning, true>
{
public:
    static const PropertyBagKey kKey;
    static constexpr int32_t kMaxDropLevel = 1000;
    static constexpr size_t kKindCount = kWargearNone;

    // Message colour indices: the qualities, then consumables.
    enum MessageColour : size_t
    {
        kColourCommon = 0,
        kColourRare,
        kColourEpic,
        kColourLegendary,
        kColourConsumable,
        kColourCount,
    };

    struct WargearDropAttachment
    {
        const PropertyBagGroup* race = nullptr;
        std::array<dca::Key, kKindCount> keys{};  // in kind order
    };

    // What the world tells a selection: the kinds that may drop (bit 1 << kind) and, while a
    // campaign runs, its name and whether it already holds an item.
    struct DropWorld
    {
        uint32_t wargearDropMask = 0xFFFFFFFFu;
        bool campaignRunning = false;
        Dictionary::Key campaignName;
        std::function<bool(const PropertyBagGroup&)> holdsWargear;
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;

    // A wargear of drop type `dropType` for a unit of `level` killed for a player of race
    // `race`, or null. A null race (no player) answers null before any draw.
    const PropertyBagGroup* SelectDrop(SimManager& sim, const DropWorld& world,
                                       const PropertyBagGroup* race, int32_t dropType,
                                       int32_t level, bool ignoreChance);
    // A wargear picked among the drop types by the weights (one per drop type), or null.
    const PropertyBagGroup* SelectWeightedDrop(SimManager& sim, const DropWorld& world,
                                               const PropertyBagGroup* race,
                                               const std::vector<float>& weights, int32_t level);

    Math::Colour GetMessageColour(const Wargear& wargear) const;
    // Appends each attachment's valid keys, attachment by attachment, in kind order.
    void CollectAttachmentKeys(std::vector<dca::Key>& keys) const;

    std::vector<WargearDropAttachment> dropEntityAttachments;
    const PropertyBagGroup* wargearDropEntity = nullptr;
    std::vector<std::vector<const PropertyBagGroup*>> dropLists;  // by drop type
    int32_t dropLevelAbsoluteMaximum = 0;
    int32_t dropLevelMinimumOffset = 0;
    int32_t dropLevelMaximumOffset = 0;
    PropertyBagVector<float> dropProbabilities;  // by drop type
    std::array<float, kKindCount> kindDropProbabilities{};
    LocString acquiredMessage;
    LocString dropMessage;
    std::vector<LocString> wargearTagNames;
    std::array<Math::Colour, kColourCount> messageColours{};
    int32_t pickupLifetime = 0;  // ticks
    float slowBuffSpeed = 0.0f;
    float recyclingBaseReward = 0.0f;
    std::array<float, 4> recyclingMultipliers{1.0f, 1.0f, 1.0f, 1.0f};  // by quality
    float maxRangeUI = 0.0f;
    float maxDamageVsInfantry = 0.0f;
    float maxDamageVsHeavyInfantry = 0.0f;
    float maxDamageVsVehicles = 0.0f;
    float maxDamageVsBuildings = 0.0f;

private:
    struct Window
    {
        int32_t low = 0;
        int32_t high = 0;
    };
    Window LevelWindow(int32_t level) const;
    bool IsCandidate(const PropertyBagGroup* group, const Wargear*& wargear, const Window& window,
                     const PropertyBagGroup* race, const DropWorld& world, bool checkKind) const;

    bool m_hasDropEntity = false;
    std::array<std::vector<const PropertyBagGroup*>, kKindCount> m_kindCandidates;
    std::vector<std::vector<const PropertyBagGroup*>> m_typeCandidates;
};
}  // namespace ModTuning
