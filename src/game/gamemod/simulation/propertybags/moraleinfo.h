#pragma once

// The morale bag of the tuning blueprint ("morale", group type 7, required): the actions run
// when a squad's retreat is switched on and while it retreats, one list for campaign matches
// and one ("_pvp") for all others, and the unit types a retreating squad may run to.
//
//   morale = {
//       on_toggled_retreat_actions = { ... },  on_toggled_retreat_actions_pvp = { ... },
//       on_moving_retreat_actions = { ... },   on_moving_retreat_actions_pvp = { ... },
//       retreat_to = { "structure", "hero" },  -- names of "type_unit_class"
//   }

#include <cstdint>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

namespace ModTuning
{
class MoraleInfo final : public PropertyBagTemplate<MoraleInfo, BGT_Tuning, true>
{
public:
    static const PropertyBagKey kKey;
    // The game-type bits of the campaign matches (single-player and multiplayer campaign).
    static constexpr uint32_t kCampaignGameTypes = 0xA;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    // Drops the actions that fail their checks, list by list.
    void PostLoadValidate(const PropertyBagGroup& group) override;

    // The list for a match of `gameType` (a game-type bit of the match set-up): the campaign
    // list in campaign matches, the "_pvp" list in all others.
    const ActionList& GetToggledRetreatActions(uint32_t gameType) const;
    const ActionList& GetMovingRetreatActions(uint32_t gameType) const;

    // One of the unit type indices is listed.
    bool IsRetreatUnitType(const PropertyBagVector<int32_t>& unitTypes) const;

    // Actions
    ActionList toggledRetreatActions;
    ActionList toggledRetreatActionsPvp;
    ActionList movingRetreatActions;
    ActionList movingRetreatActionsPvp;

    // Indices in "type_unit_class", in file order; names the family lacks are skipped.
    PropertyBagVector<int32_t> retreatTo;
};
}  // namespace ModTuning
