#pragma once

// An ability blueprint ("ability_bag", group type 6, required): when and how it activates, how
// long it lasts and recharges, how it is targeted and shown, what it costs and requires, and
// the four action lists it runs. Times are read in seconds and kept in ticks.
//
//   ability_bag = {
//       activation = "timed",
//       duration_time = 8, recharge_time = 45,
//       targeted = { target = "position", range = 30 },
//       ui = { ui_info = { icon_name = "smoke_veil", screen_name = loc(4101) },
//              ui_group = "command_panel" },
//       cost = { requisition = 25, power = 10, popcap = 0, grakka = 0 },
//       requirements = {}, requirements_to_reveal = {}, requirements_to_sustain = {},
//       requirements_on_target_to_sustain = {},
//       user_interface = { max_range_indicator = "ui\area_outlines\shapes\circle\range_ring" },
//   }

#include <cstdint>
#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/localizer/locstring.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/propertybags/facingarrowdisplay.h"
#include "game/gamemod/simulation/propertybags/rangereticuledisplay.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"
#include "game/gamemod/simulation/propertybags/reticuleplacement.h"
#include "game/gamemod/simulation/propertybags/speechblock.h"
#include "game/gamemod/simulation/propertybags/uiinfodata.h"

class AbilityBag final : public PropertyBagTemplate<AbilityBag, BGT_Ability, true>
{
public:
    static const PropertyBagKey kKey;
    static constexpr size_t kMaxIconPathLength = 255;

    enum Activation : int32_t
    {
        AA_AlwaysOn = 0,
        AA_Toggled = 1,
        AA_Timed = 2,
        AA_Targeted = 3,
        AA_Unknown = 4,
    };
    enum SquadCaster : int32_t
    {
        SC_Squad = 0,
        SC_AllEntities = 1,
        SC_AnyEntities = 2,
        SC_OneEntity = 3,
        SC_Unknown = 4,
    };
    enum UIGroup : int32_t
    {
        UG_CommandPanel = 0,
        UG_Inventory = 1,
        UG_Invalid = 2,
    };
    // Target kind bits
    static constexpr int32_t kTargetPosition = 1;
    static constexpr int32_t kTargetEntity = 2;
    static constexpr int32_t kTargetSquad = 4;
    static constexpr int32_t kTargetSquadEntity = 8;

    // Which recharge an ability uses: abilities with equal keys recharge together. Without a
    // shared timer the key is the ability's own group id and never equals a shared timer's.
    struct TimerKey
    {
        bool shared = false;
        int32_t index = 0;
        friend bool operator==(const TimerKey&, const TimerKey&) = default;
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;
    // The four action lists, the override plan and the three indicator blueprints.
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    // The four costs: requisition through the player's ability-cost modifier 1, power through
    // 0, grakka through 2 and then the owner's entity modifier 32 or squad modifier 4.
    ResourceAmount GetCostForOwner(uint32_t abilityID, const ConstOwnerPointer& owner) const;
    float GetEnergyCost() const { return energyCost; }
    // The energy cost through the squad's modifier 17.
    float GetEnergyCostForSquad(const Squad* squad) const;
    // 0 with the owner's player's reduced-build-time cheat; else the recharge through the
    // player's ability-cost modifier 3 and the entity's modifier 30 or the squad's modifier 2,
    // never below 0.
    int32_t GetRechargeTicksForOwner(const ConstOwnerPointer& owner, uint32_t abilityID) const;
    // The targeted range, or, when the start-target actions answer the range query, the
    // smaller of their answer and the bound they set.
    float GetRange(const ConstOwnerPointer& owner) const;
    // How many uses the owner can afford now: the smallest of the start-self and start-target
    // actions' use counts and the number of times the player's resources cover the cost; -1
    // without validate_actions or when neither limits it.
    int32_t GetAffordableUseCount(const ConstOwnerPointer& owner) const;
    bool HasProxyCaster() const { return proxyCasterRange > 0.0f; }
    TimerKey GetTimerKey() const { return {hasSharedTimer, sharedTimerIndex}; }
    const std::string& GetIconFilePath() const { return iconFilePath; }

    // The bounds of the delay, duration and busy times in seconds (a negative duration: until
    // stopped).
    static constexpr float kLongestTimeSeconds = 10000.0f;
    static constexpr float kUnlimitedDurationSeconds = -1.0f;

    // Timing (ticks)
    int32_t initialDelay = 0;
    int32_t duration = -1;
    int32_t entityBusyTime = 0;
    int32_t recharge = 0;
    int32_t toggledRechargeOn = 0;
    int32_t toggledRechargeOff = 0;
    int32_t activation = AA_Unknown;

    // Flags
    bool globalRecharge = false;
    bool initialRecharge = false;
    bool rangeIgnore = false;
    bool rangeIgnoreAfterAbilityStart = false;
    bool lineOfSightIgnore = true;
    bool unconsciousIgnore = true;
    bool chaseTarget = false;
    bool disableCombat = false;
    bool engageCombat = false;
    bool validateActions = false;
    bool canTargetInFOW = false;
    bool moveBack = false;
    bool facingIgnore = false;
    bool isDefaultAction = false;
    bool hasSuperType = false;
    bool castersCanEvacuate = false;
    bool disableDirectFireWhileActive = true;
    bool canInterrupt = false;
    bool canRetreatInterrupt = false;
    bool stopAbilityOnRetreat = true;
    bool canWorkInRetreat = false;
    bool castableInBuildingsOrHolds = false;
    // "army_builder": a global ability a campaign with the army builder unlocks by a reward.
    bool armyBuilder = false;
    bool disableAbilityOnWorship = true;
    bool isGlobalMP = false;
    bool isPerEntityCost = false;
    bool targetAdjust = false;
    bool sharedTimerPlayerWide = false;
    bool hasSharedTimer = false;
    bool disabled = false;
    int32_t refundability = 0;  // 1 refundable, 2 not refundable, 0 by the actions
    int32_t superType = -1;     // index in "type_ability_super"

    // UI
    UIInfoData ui;
    SpeechBlock speech;
    LocString uiUsageText;
    std::string alternateIcon;
    std::string areaSelection;
    float areaSelectionRadius = 0.0f;
    int32_t requiredPassability = -1;  // group id of a passability blueprint
    int32_t uiGroup = UG_Invalid;
    int32_t uiGroupPosition = 0;
    bool boxPlacement = false;
    int32_t boxPlacementHeight = 1;
    int32_t boxPlacementWidth = 1;
    dca::Key cursorGood;
    dca::Key cursorBad;
    dca::Key modalAction;
    dca::Key modalAltAction;
    dca::Key placementAction;
    dca::Key multiTargetAction0;
    dca::Key multiTargetActions;
    float reticuleMaxHeightRadius = 0.0f;
    RangeReticuleDisplay rangeReticule;  // "ui_reticule"
    RangeReticuleDisplay rangeDisplay;   // "ui_range"
    ReticulePlacement placementReticule;
    FacingArrowDisplay setFacingArrow;

    // Targeting
    int32_t targetKinds = 0;
    int32_t directionalType = 0;
    int32_t numberOfTargets = 1;
    float proxyCasterRange = -1.0f;
    float range = 0.0f;
    float minRange = 0.0f;
    float moveBackDistance = 10.0f;
    float casterCloseInDistance = 2.0f;
    float finalCloseInDistance = 0.0f;
    float facingAngle = 5.0f;
    int32_t squadCaster = SC_Unknown;

    PrerequisiteList requirements;
    PrerequisiteList requirementsToReveal;
    PrerequisiteList requirementsToSustain;
    PrerequisiteList requirementsOnTargetToSustain;

    ActionList startTargetActions;
    ActionList startSelfActions;
    ActionList endTargetActions;
    ActionList endSelfActions;

    ResourceAmount cost;
    float energyCost = 0.0f;
    float limitBreakPointsCost = 0.0f;

    std::string sharedTimerName;
    int32_t sharedTimerIndex = 0;

    std::string iconFilePath;
    int32_t iconIndex = 0;
    const PropertyBagGroup* maxRangeIndicator = nullptr;
    const PropertyBagGroup* minRangeIndicator = nullptr;
    const PropertyBagGroup* directionIndicator = nullptr;
    const PropertyBagGroup* overrideAbilityPlan = nullptr;
    float directionIndicatorLength = 0.0f;
    dca::Key incomingMunitionTypeOverride;
    std::string relativeName;

private:
    void ReadTargeting(AttributesInterface& attributes);
    void ReadUserInterface(AttributesInterface& attributes);
    void ApplyConsistencyRules(AttributesInterface& attributes, const PropertyBagGroup& group);
};

// "always_on" 0, "toggled" 1, "timed" 2, "targeted" 3 (ignoring case); anything else 4.
int32_t ParseAbilityActivation(std::string_view name);
// The folder of the icon path (up to its last "/" or "\") followed by "/state_toggled_on",
// "/state_over" and "/state_down", each cut to 255 characters; false when the path has no
// folder.
bool MakeIconStatePaths(std::string_view iconPath, std::string& toggledOn, std::string& over,
                        std::string& down);
// "squad" 0, "all_entities" 1, "any_entities" 2, "one_entity" 3 (ignoring case); else 4.
int32_t ParseSquadCaster(std::string_view name);
// "none" 0, "user_specified" 1, "user_specified_no_facing" 2, "executer_to_target" 3,
// "target_to_executer" 4 (ignoring case); anything else 0.
int32_t ParseDirectionalType(std::string_view name);
