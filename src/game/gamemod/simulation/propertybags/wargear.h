#pragma once

// A wargear blueprint ("wargear", group type 21, required): what the campaign, the wargear
// drops, the survival mode and the default-wargear checks read of an item.
//
//   wargear = {
//       type = "weapon",                            -- a kind name (any case); else malformed
//       quality = "rare",                           -- common, rare, epic, legendary (exact case)
//       slot = 1,                                   -- slots count from 1 here, from 0 in memory
//       exclusive = false,
//       leader_equip_type = "leader_preferred",     -- leader_only, leader_preferred, no_leader
//       weapons = { "weapon\ember_carbine" },       -- weapon blueprints
//       multi_squads = {                            -- per squad blueprint: its own slot,
//           { sbp = "sbps\vendrake\ash_guard", slot = 2,   -- models, template and weapons
//             exclusive = true, render_models = { "guard_pack" },
//             animation_template = "pack", weapons = { "weapon\ember_flamer" } },
//       },
//       render_models = { "pack" },                 -- animator attachments while worn
//       online_level_render_models = {              -- added for levels in the range
//           { render_model = "pack_trim", minimum_level = 2, maximum_level = 5 } },
//       chapter_render_models = {                   -- in place of both, for a chapter
//           { render_model = "pack_ember", chapter_key_name = "ember_tide" } },
//       unique = false, level = 1,                  -- level 1 when absent
//       race = "racebps\vendrake",                  -- the race that may use it; none when empty
//       ignore_level_requirement_when_dropping = false,
//       dropped_by = { "hero_drop" },               -- names of "unit_wargear_drop_type"
//       valid_campaigns = { "ember_march" },        -- campaign names
//       requirements = { <requirements\required_leveling> { level_threshold = 2 } },
//   }

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <memory>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/localizer/locstring.h"
#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/propertybags/speechblock.h"

class ExpendableAction;
class Modifier;
class WargearBuffInstance;

enum WargearKind : int32_t
{
    kWargearWeapon = 0,
    kWargearArmour,
    kWargearAccessory,
    kWargearCommanderAccessory,
    kWargearConsumable,
    kWargearExpendable,
    kWargearNone,  // malformed: no kind
};

// The kind names, in kind order.
inline constexpr std::array<std::string_view, kWargearNone> kWargearKindNames = {
    "weapon", "armour", "accessory", "commander_accessory", "consumable", "expendable"};

enum WargearQuality : int32_t
{
    kWargearCommon = 0,
    kWargearRare,
    kWargearEpic,
    kWargearLegendary,
};

enum WargearLeaderEquipType : int32_t
{
    kWargearLeaderOnly = 0,
    kWargearLeaderPreferred,
    kWargearNoLeader,
};

enum WargearForceStance : int32_t
{
    kWargearStanceDontCare = 0,
    kWargearStanceMelee,
    kWargearStanceRange,
};

// The consumable kind names ("type_consumable"), in kind order; 0 "none".
inline constexpr std::array<std::string_view, 7> kWargearConsumableNames = {
    "none", "ammo", "medkit", "supplies", "stratagem", "grenades", "scout_supplies"};

// The longest joined description and help line, in UTF-16 units (a terminator makes 4096).
inline constexpr size_t kWargearMaxTextLength = 4095;

// Appends `text` to `out` while `out` stays within `limit` units; a cut never splits a
// surrogate pair. False when something was cut.
bool AppendCappedText(std::u16string& out, std::u16string_view text, size_t limit);

class Wargear final : public PropertyBagTemplate<Wargear, BGT_Wargear, true>
{
public:
    static const PropertyBagKey kKey;

    // Where a squad blueprint wears the item differently: these replace the item's own.
    struct SquadOverride
    {
        const PropertyBagGroup* squadBlueprint = nullptr;
        bool exclusive = false;
        int32_t slot = 0;
        std::vector<dca::Key> renderModels;
        dca::Key animationTemplate;
        std::vector<const PropertyBagGroup*> weapons;  // weapon blueprints (null: none)
    };
    // A render model shown while the wearer's level is within [minimum, maximum].
    struct LevelRenderModel
    {
        dca::Key renderModel;
        int32_t minimumLevel = 0;
        int32_t maximumLevel = 0;
    };
    // A render model shown for the players of a chapter (its key name).
    struct ChapterRenderModel
    {
        static constexpr size_t kMaxNameLength = 127;
        dca::Key renderModel;
        std::u16string chapterKeyName;
    };
    // What the visual precache loads, given by the game's precache pass; null defaults.
    class PrecacheLoader
    {
    public:
        virtual ~PrecacheLoader() = default;
        virtual void LoadAnimatorBlueprint(const std::string& name);
        virtual void LoadTexture(const std::string& path);
    };
    static constexpr size_t kMaxPrecachePathLength = 511;

    Wargear();
    ~Wargear() override;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    // Validates the action lists and composes the help texts.
    void PostLoadValidate(const PropertyBagGroup& group) override;
    // The default weapons, then the action lists in field order.
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    // The slot, exclusive flag, weapons and animation template for squads of the blueprint:
    // those of its first override, else the item's own (also for a null blueprint).
    int32_t GetSlot(const PropertyBagGroup* squadBlueprint) const;
    bool IsExclusive(const PropertyBagGroup* squadBlueprint) const;
    const std::vector<const PropertyBagGroup*>& GetWeapons(
        const PropertyBagGroup* squadBlueprint) const;
    size_t GetWeaponCount(const PropertyBagGroup* squadBlueprint) const
    {
        return GetWeapons(squadBlueprint).size();
    }
    // The caller keeps the index below GetWeaponCount.
    const PropertyBagGroup* GetWeapon(const PropertyBagGroup* squadBlueprint, size_t index) const
    {
        return GetWeapons(squadBlueprint)[index];
    }
    dca::Key GetAnimationTemplate(const PropertyBagGroup* squadBlueprint) const;

    // Render models. The squad's (or the item's own) models, then those of the level records
    // whose range holds the level, in record order.
    void GetRenderModels(const PropertyBagGroup* squadBlueprint, int32_t level,
                         std::vector<dca::Key>& out) const;
    // The models of the chapter records of that key name (ignoring ASCII case); an empty
    // name names no chapter.
    void GetChapterRenderModels(std::u16string_view chapterName, std::vector<dca::Key>& out) const;
    // Every model a wearer of the level and chapter may show: the chapter's models, else those
    // of the level records holding the level (every level record for a negative level); then
    // the item's own models and those of every squad override.
    void CollectPrecacheRenderModels(int32_t level, std::u16string_view chapterName,
                                     std::vector<dca::Key>& out) const;
    // Loads each model of CollectPrecacheRenderModels once as an animator blueprint, then the
    // decorator textures of the race's folder ("decorators/" + replacement decorator + "_self",
    // "_enemy", "_ally"; "decorators/upgrades/" + decorator name + the same three), paths cut
    // at kMaxPrecachePathLength. Returns the number of models loaded.
    size_t Precache(int32_t level, std::u16string_view chapterName, PrecacheLoader& loader) const;
    // The first weapon is a melee weapon; false without weapons.
    bool IsMeleeWeapon() const;
    // Some weapon with a blueprint that is not (is) melee.
    bool HasRangedWeapon() const;
    bool HasMeleeWeapon() const;
    // The first weapon has a set-up or tear-down time.
    bool FirstWeaponNeedsSetup() const;
    // The sum of the count changes of the slot-item actions among the slot-item on-equip
    // squad actions (added counts, minus removed counts, 1 per replenish).
    int32_t GetSlotItemChange() const;
    // The model of the item's drop: "override_drop_entity_model" when set, else the wargear
    // tuning's drop attachment for the item's type and race; invalid when no attachment record
    // names the race.
    dca::Key GetDropEntityModel() const;
    // What recycling the item gives: floor((level + base reward) x the multiplier of its
    // quality), from the wargear tuning's "recycling" table.
    float GetRecyclingReward() const;

    WargearKind kind = kWargearNone;
    WargearQuality quality = kWargearCommon;
    int32_t slot = 0;
    bool exclusive = false;
    WargearLeaderEquipType leaderEquipType = kWargearLeaderPreferred;
    std::vector<const PropertyBagGroup*> weapons;  // weapon blueprints
    std::vector<SquadOverride> squadOverrides;
    bool unique = false;
    int32_t level = 1;
    const PropertyBagGroup* race = nullptr;  // a race blueprint
    bool ignoreLevelRequirementWhenDropping = false;
    std::vector<int32_t> droppedBy;               // indices in "unit_wargear_drop_type"
    std::vector<Dictionary::Key> validCampaigns;  // campaign names
    // What a squad member must meet to equip the item; read only when the table exists.
    PrerequisiteList requirements;

    int32_t consumableType = 0;  // index in kWargearConsumableNames
    WargearForceStance forceStance = kWargearStanceDontCare;
    int32_t defence = 0;
    int32_t squadWargearCount = 0;  // most receivers in a squad; 0 no limit
    bool canDestroy = true;
    bool applyGrantActionToAllSquads = false;
    bool applyGrantActionToAllTeammates = false;
    bool terminatorArmour = false;
    int32_t wargearTag = 0;  // index in the "wargear_tag" family
    std::vector<dca::Key> renderModels;
    std::vector<LevelRenderModel> levelRenderModels;      // "online_level_render_models"
    std::vector<ChapterRenderModel> chapterRenderModels;  // "chapter_render_models"
    std::vector<dca::Key> fxActions;
    dca::Key animationTemplate;
    dca::Key overrideDropEntityModel;
    LocString name;
    LocString description;           // the lines joined, at most kWargearMaxTextLength units
    LocString basicStatistics;       // the lines joined
    LocString bonusStatistics;       // the lines joined, then the buffs' lines
    LocString negativeStatistics;    // the lines joined, then the buffs' drawbacks
    LocString levelText;             // string 9036325 with the level (level 1 and above)
    LocString helpText;              // composed after loading
    LocString requirementsText;      // string 9044936 with the last requirement that has one
    LocString levelRequirementText;  // a levelling requirement's text
    std::string decoratorName;
    std::string replacementDecorator;
    bool combinationDecorator = false;
    // A line of the item's card ("ui" "traits").
    struct Trait
    {
        LocString name;         // "trait_name"
        LocString description;  // "trait_description"
        std::string icon;       // "trait_icon"
        bool minionTrait = false;
    };
    std::vector<Trait> traits;
    SpeechBlock speech;
    std::string iconName;  // "ui" "icon_name"
    // Composed after loading: the race's UI texture folder, "icon_wargear/", then the icon name
    // (else the blueprint's short name); at most 255 characters.
    std::string iconPath;

    // The action lists (the registry owns the descriptions).
    ActionList onEquipEntityActions;
    ActionList onRemoveEntityActions;
    ActionList onEquipSquadActions;
    ActionList onRemoveSquadActions;
    ActionList onGrantEntityActions;
    ActionList onGrantPlayerActions;
    ActionList slotItemOnEquipSquadActions;
    ActionList slotItemOnRemoveSquadActions;
    ActionList onTakeHitRangeActions;
    ActionList onTakeHitMeleeActions;
    ActionList onTakeHitRangeAttackerActions;
    ActionList onTakeHitMeleeAttackerActions;
    // Applied to the wearer while worn.
    std::vector<const Modifier*> ownerModifiers;
    // The equip buffs, already installed into the lists above; they keep the help lines.
    std::vector<std::unique_ptr<WargearBuffInstance>> onEquipBuffs;
    std::vector<std::unique_ptr<WargearBuffInstance>> onTakeHitRangeBuffs;
    std::vector<std::unique_ptr<WargearBuffInstance>> onTakeHitMeleeBuffs;
    // What using the item up does in the campaign.
    std::vector<std::unique_ptr<ExpendableAction>> expendableActions;

private:
    // The twelve lists in field order.
    std::array<ActionList*, 12> ActionLists();
    std::array<const ActionList*, 12> ActionLists() const;
};

// Whether the two items cannot be worn together by a squad of the blueprint (null: the items'
// own slots): the same item; or the same kind with: weapons (strict) the same slot, both or
// neither exclusive and both or neither melee; weapons (not strict) and armour the same slot or
// either exclusive, unless one is for leaders only and the other for no leader; accessories,
// commander accessories and consumables the same slot and either exclusive. Expendable and
// malformed items conflict with nothing.
bool WargearSlotsConflict(const PropertyBagGroup* squadBlueprint, const Wargear& a,
                          const Wargear& b, bool strict);
