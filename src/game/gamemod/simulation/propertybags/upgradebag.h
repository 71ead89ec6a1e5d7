#pragma once

// An upgrade blueprint ("upgrade_bag", group type 5, required): what it costs (and costs to
// re-equip), how long it takes, what it requires, the actions it runs when bought, while its
// owner constructs and when its owner kills, its limits and its place in the multiplayer panels.
//
//   upgrade_bag = {
//       ui_info = { icon_name = "tempered_plates", screen_name = loc(3101) },
//       time_cost = { cost = { requisition = 60, power = 20, popcap = 0, grakka = 0 },
//                     time_seconds = 25 },
//       requirements = { <requirements\required_player_upgrade> { upgrade_name = "..." } },
//       multiplayer_usage = <tech> { button_index = 2, tech_tier = 1 },
//   }

#include <cstdint>
#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/corvane/target/ownerpointer.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"
#include "game/gamemod/simulation/propertybags/speechblock.h"
#include "game/gamemod/simulation/propertybags/uiinfodata.h"

class UpgradeBag final : public PropertyBagTemplate<UpgradeBag, BGT_Upgrade, true>
{
public:
    static const PropertyBagKey kKey;
    static constexpr size_t kMaxIconPathLength = 255;
    static constexpr float kMaxCost = 100000.0f;

    enum OwnerType : int32_t
    {
        OT_None = 0,
        OT_Self = 1,
        OT_Player = 2,
        OT_Other = 3,
    };
    enum MultiplayerUsage : int32_t
    {
        MU_None = 0,
        MU_Wargear = 1,
        MU_Tech = 2,
        MU_Squad = 3,
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;

    // The cost through the player's upgrade-cost modifiers (requisition 1, power 0) and, for a
    // squad owner, the squad's cost entries; popcap and grakka unchanged.
    ResourceAmount GetCostForOwner(uint32_t upgradeID, const ConstOwnerPointer& owner) const;
    // The re-equip cost the same way when the upgrade has one, else GetCostForOwner.
    ResourceAmount GetCurrentCostForOwner(uint32_t upgradeID, const ConstOwnerPointer& owner) const;
    // The re-equip time when the upgrade has one, else the time, through modifier 2; in ticks.
    int32_t GetTimeForPlayer(const Player* player, uint32_t upgradeID) const;
    // The population the "actions" answer to the population query on the player's behalf; 0, 0
    // when none answers.
    PopulationPair GatherActionPopulation(const Player* player) const;

    UIInfoData ui;
    SpeechBlock speech;
    int32_t uiGroupPosition = 0;
    bool uiTitlecard = false;
    PrerequisiteList requirements;
    int32_t localMaxLimit = 1;
    int32_t globalMaxLimit = 0;
    int32_t ownerType = OT_Other;
    bool validateActions = false;
    bool uiEventCue = true;
    bool uiDisplayWhenPurchased = true;
    std::string iconFilePath;
    int32_t multiplayerUsage = MU_None;
    const PropertyBagGroup* heroBlueprint = nullptr;
    int32_t wargearKind = 6;  // 0 weapon .. 5 expendable, 6 none
    int32_t buttonIndex = 0;
    int32_t techTier = 0;
    bool serializable = false;
    int32_t time = 1;  // ticks
    ResourceAmount cost;
    float energy = 0.0f;
    bool hasReequipCost = false;
    int32_t reequipTime = 0;
    ResourceAmount reequipCost;
    float reequipEnergy = 0.0f;
    ActionList actions;
    ActionList onKillSelfActions;
    ActionList onKillTargetActions;
    ActionList whileConstructingActions;

private:
    ResourceAmount ModifyCost(const ResourceAmount& base, uint32_t upgradeID,
                              const ConstOwnerPointer& owner) const;
};

// "none" 0, "self" 1, "player" 2, anything else 3 (exact comparison).
int32_t ParseUpgradeOwnerType(std::string_view name);
// "wargear" 1, "tech" 2, "squad" 3, anything else 0.
int32_t ParseMultiplayerUsage(std::string_view name);
// "weapon" 0 .. "expendable" 5; anything else 6.
int32_t ParseWargearKind(std::string_view name);
