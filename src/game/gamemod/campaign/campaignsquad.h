#pragma once

// One squad of the player's campaign army between battles: its blueprint, experience and
// levels, its attribute points, its wargear in seven equipment slots, its owner in a
// co-operative campaign and the flags that decide whether it deploys. A plain record with value
// semantics; the campaign state creates squads only through the two readers (a squads.lua entry
// and the binary saved game). Levels and points live in campaignsquadlevels.cpp, the wargear
// slots in campaignsquadwargear.cpp.

#include <array>
#include <cstdint>
#include <vector>

#include "game/gamemod/campaign/campaignsquadstats.h"
#include "game/gamemod/campaign/wargearitementry.h"
#include "game/gamemod/simulation/propertybags/attributepoints.h"

class ActionInfo;
class CampaignDescription;
class CampaignState;
class CRCBlock;
class LevelXPTable;
class PropertyBagGroup;
class SimVarCont;
class SquadLevelingExtInfo;
class Velloc;
struct PrerequisiteRecord;

namespace fs
{
class ByteStreamAdapter;
}

class CampaignSquad
{
public:
    static constexpr int32_t kSlotCount = 7;
    enum Slot : int32_t
    {
        Slot_Accessory1 = 0,
        Slot_Accessory2,
        Slot_Accessory3,
        Slot_Armor,
        Slot_CommanderAccessory,
        Slot_Weapon1,
        Slot_Weapon2,
    };
    // The names of the slots in a profile's "inventory" table, in slot order.
    static constexpr std::array<const char*, kSlotCount> kSlotNames = {
        "accessory_1",         "accessory_2", "accessory_3", "armor",
        "commander_accessory", "weapon_1",    "weapon_2"};
    enum Owner : int32_t
    {
        OwnerNone = 0,
        OwnerHost = 1,
        OwnerClient = 2,  // the joining player of a co-operative campaign
    };
    static constexpr int32_t kBinaryVersion = 11;

    CampaignSquad() = default;

    // Persistence: a squads.lua entry (the table on top of the state), the binary record of the
    // saved game and the checksum entries. ReadBinary leaves the squad unchanged when it
    // refuses the record (an unknown version, a short stream).
    void LoadProfile(Velloc& state, const CampaignDescription* description);
    void WriteBinary(fs::ByteStreamAdapter& out) const;
    bool ReadBinary(fs::ByteStreamAdapter& in, const CampaignDescription* description);
    void AddToChecksum(CRCBlock& block) const;

    // Blueprints and slots.
    const PropertyBagGroup* GetBlueprint() const { return m_PBG; }
    // The squad becomes another squad blueprint, keeping its experience, points and slots;
    // false (nothing changed) for a blueprint that is no squad with a unit.
    bool SetBlueprint(const PropertyBagGroup* blueprint);
    // The loadout's alternate blueprint when an equipped item asks for it, else the own one.
    const PropertyBagGroup* GetEffectiveBlueprint() const;
    // Null for an empty slot and outside 0..6.
    const WargearItemEntry* GetSlotItem(int32_t slot) const;
    const LevelXPTable* GetLevelTable() const { return m_LevelTable; }
    // The seven slots' items are no longer new.
    void ClearNewFlags();

    // Owner and deployment.
    int32_t GetOwner() const { return m_Owner; }
    // Outside a networked campaign owner 2 is stored as 1; the tab is stored as given.
    void SetOwner(int32_t owner, int32_t tab);
    // The tuning's default owner of the effective blueprint and the owner's next free tab.
    void AssignDefaultOwner();
    int32_t GetPreferredOwner() const { return m_PreferredOwner; }
    void SetPreferredOwner(int32_t owner) { m_PreferredOwner = owner; }
    int32_t GetSquadTabIndex() const { return m_SquadTabIndex; }
    // Locked, or locked while in doubt and in doubt.
    bool IsSkippedByDeployment() const;
    bool IsLocked() const { return m_Locked; }
    void SetLocked(bool locked) { m_Locked = locked; }
    bool IsInDoubt() const { return m_InDoubt; }
    void SetInDoubt(bool inDoubt) { m_InDoubt = inDoubt; }
    bool IsLockedIfDoubting() const { return m_LockedIfDoubting; }
    void SetLockedIfDoubting(bool locked) { m_LockedIfDoubting = locked; }
    bool GetKeepDuringImport() const { return m_KeepDuringImport; }
    void SetKeepDuringImport(bool keep) { m_KeepDuringImport = keep; }
    bool GetTabPing() const { return m_TabPing; }
    void SetTabPing(bool ping) { m_TabPing = ping; }
    bool GetWillDeploy() const { return m_WillDeploy; }
    void SetWillDeploy(bool willDeploy) { m_WillDeploy = willDeploy; }

    // ---- War Room: hero and support variants
    // A squad may have a support variant beside its own (hero) blueprint ("support_blueprint"
    // in a profile); the deployment mode says which goes into the next mission (1 hero, the
    // default; 0 support).
    static constexpr int32_t kDeployHero = 1;
    static constexpr int32_t kDeploySupport = 0;
    // The own blueprint, then the support variant when there is one; empty without a blueprint.
    std::vector<const PropertyBagGroup*> GetBlueprints() const;
    const PropertyBagGroup* GetSupportBlueprint() const { return m_SupportBlueprint; }
    void SetSupportBlueprint(const PropertyBagGroup* blueprint) { m_SupportBlueprint = blueprint; }
    int32_t GetDeploymentMode() const { return m_DeploymentMode; }
    // Any value other than 0 is hero mode.
    void SetDeploymentMode(int32_t mode)
    {
        m_DeploymentMode = mode != 0 ? kDeployHero : kDeploySupport;
    }

    // What the squad was at its last deployment.
    const CampaignSquadStats& GetDeployedStats() const { return m_DeployedStats; }
    void SetDeployedStats(const CampaignSquadStats& stats) { m_DeployedStats = stats; }
    const AttributePoints& GetDeployedAttributePoints() const { return m_DeployedAttributePoints; }
    void SetDeployedAttributePoints(const AttributePoints& points)
    {
        m_DeployedAttributePoints = points;
    }

    // Experience and levels. A squad without a level table (or with an empty one) stays at the
    // first level with no points from the table.
    float GetExperience() const { return m_Experience; }
    bool GetLevelChanged() const { return m_LevelChanged; }
    void SetLevelChanged(bool changed) { m_LevelChanged = changed; }
    int32_t GetLevel() const;
    int32_t GetMaxLevel() const;
    float GetLevelProgress() const;  // 0..1 towards the next level
    // Answers the new level.
    int32_t AddExperience(float experience);
    // Also clears every spent and committed point.
    void SetExperience(float experience);

    // Attribute points; categories 0 health, 1 energy, 2 melee, 3 ranged, 4 offense.
    int32_t GetAttributeCap(uint32_t category) const;
    int32_t GetAvailableAttributePoints() const;
    // Spends one point when the cap and the available points allow; answers the total.
    uint32_t SpendAttributePoint(uint32_t category);
    // Sets the spent and committed points of the category (limited to its cap).
    void SetAttributePoints(uint32_t category, int32_t value);
    uint32_t GetSpentAttributePoints(uint32_t category) const;
    uint32_t GetTotalAttributePoints(uint32_t category) const;
    const AttributePoints& GetTotalAttributePoints() const
    {
        return m_totalDiscretionaryAttributePoints;
    }
    bool HasUncommittedAttributePoints() const;
    // The spent points become the committed ones (the campaign state's snapshot on saving).
    void CommitAttributePoints() { m_oldSpentAttributePoints = m_spentAttributePoints; }
    void RevertAttributePoints();
    void ResetAttributePoints();
    // Raises `points` to the starting allocation; a null description means the campaign
    // state's.
    void AutoAllocateAttributePoints(AttributePoints& points,
                                     const CampaignDescription* description) const;
    void RecomputeBonusAttributePoints();
    void RecomputeTotalAttributePoints();
    int32_t GetAdditionalDiscretionaryPoints() const { return m_additionalDiscretionaryPoints; }
    void SetAdditionalDiscretionaryPoints(int32_t points)
    {
        m_additionalDiscretionaryPoints = points;
    }
    const AttributePoints& GetAdditionalBonusAttributePoints() const
    {
        return m_additionalBonusAttributePoints;
    }
    void SetAdditionalBonusAttributePoints(const AttributePoints& points)
    {
        m_additionalBonusAttributePoints = points;
    }
    const AttributePoints& GetBonusAttributePoints() const { return m_bonusAttributePoints; }

    // Wargear slots (campaignsquadwargear.cpp). A displaced-item list, when given, receives the
    // removed items that are not default wargear.
    void Equip(int32_t slotHint, const WargearItemEntry& entry, WargearItemList* displaced);
    void UnequipSlot(int32_t slot, WargearItemList* displaced);
    void Unequip(int32_t slot, WargearItemList* displaced);
    void RevalidateWargear(WargearItemList* displaced);
    void ClearDefaultWargear();
    void ValidateWargear(WargearItemList* displaced);
    void FillDefaultWargear();
    bool CanEquip(const WargearItemEntry& entry, int32_t slotHint,
                  std::vector<int32_t>* displacedSlots) const;
    int32_t CountAccessorySlots() const;
    int32_t GetAccessorySlotCount() const;  // 0..3
    int32_t GetFreeAccessorySlot() const;   // 3 when none is free
    static constexpr int32_t kAllWargearTypes = 6;
    void GetEquippedWargear(std::vector<const PropertyBagGroup*>& out, int32_t type) const;
    void GetExclusiveWeaponKind(bool& melee, bool& ranged) const;
    void GetSquadWargear(std::vector<const PropertyBagGroup*>& out) const;
    void GetEntityWargear(const PropertyBagGroup* entity,
                          std::vector<const PropertyBagGroup*>& out) const;
    void GetEntityWeapons(const PropertyBagGroup* entity,
                          std::vector<const PropertyBagGroup*>& out) const;
    void GetLeaderWeapons(std::vector<const PropertyBagGroup*>& out) const;
    void GetAlternateBlueprints(std::vector<const PropertyBagGroup*>& out) const;
    // The actions of the list (and their children) that apply to the squad.
    void GatherActions(const std::vector<ActionInfo*>& actions,
                       std::vector<const ActionInfo*>& out) const;
    // The simulation variables the leader's wargear sets on equipping.
    void ApplyWargearSimVars(SimVarCont& container) const;
    // The progress record the squad's requirement checks run against: its blueprints, the
    // unlocked level upgrades, the given leader weapons, the equipped items, its level and
    // total points (the record points at the squad's points).
    PrerequisiteRecord BuildRequirementRecord(
        std::vector<const PropertyBagGroup*> leaderWeapons) const;

    // Stat summary (campaignsquadstats.cpp). Null points mean the squad's total
    // discretionary points.
    void ComputeStats(CampaignSquadStats& out, const AttributePoints* points = nullptr) const;
    void AddLeaderStats(const PropertyBagGroup* leader, CampaignSquadStats& stats) const;
    void BuildLevelBonusTable(uint32_t category, int32_t points,
                              std::vector<LevelBonusEntry>& table) const;

private:
    // The campaign state in play (null outside a campaign and in tests) and its description.
    static const CampaignState* GetCampaignState();
    static const CampaignDescription* GetStateDescription();
    // The entity blueprint of the squad blueprint's first loadout unit, and of its first unit
    // with a leader extension; null when there is none.
    static const PropertyBagGroup* GetFirstUnit(const PropertyBagGroup* squad);
    static const PropertyBagGroup* GetLeaderUnit(const PropertyBagGroup* squad);
    // The effective blueprint's levelling extension; null when it has none.
    const SquadLevelingExtInfo* GetLevelingExt() const;
    // Sets the level table for the description (logging when there is none or it is empty).
    void SelectLevelTable(const CampaignDescription* description, const char* source);
    // Limits the committed points by the caps, raises them to the starting allocation and
    // copies them into the spent and deployed points.
    void SettleReadAttributePoints(const CampaignDescription* description);
    void ClearSlots();
    // False for a version it does not know or a slot count the stream cannot hold.
    bool ReadBinaryRecord(fs::ByteStreamAdapter& in, const CampaignDescription* description);

    // Fields in the record's order; the m_ names are the checksum labels.
    const PropertyBagGroup* m_PBG = nullptr;
    float m_Experience = 0.0f;
    bool m_LevelChanged = false;
    std::array<WargearItemEntry, kSlotCount> m_Slots{};   // an entry without m_PBG is empty
    AttributePoints m_spentAttributePoints;               // including uncommitted spending
    AttributePoints m_oldSpentAttributePoints;            // committed
    AttributePoints m_bonusAttributePoints;               // from equipped wargear
    AttributePoints m_totalDiscretionaryAttributePoints;  // spent + bonus + additional bonus
    int32_t m_additionalDiscretionaryPoints = 0;
    AttributePoints m_additionalBonusAttributePoints;
    bool m_Locked = false;
    int32_t m_Owner = OwnerNone;
    int32_t m_PreferredOwner = OwnerNone;
    int32_t m_SquadTabIndex = -1;
    bool m_TabPing = false;
    CampaignSquadStats m_DeployedStats;
    AttributePoints m_DeployedAttributePoints;
    bool m_InDoubt = false;
    bool m_LockedIfDoubting = false;
    bool m_KeepDuringImport = false;
    bool m_WillDeploy = true;
    const LevelXPTable* m_LevelTable = nullptr;  // owned by the levelling tuning
    // War Room: the support variant (record version 11)
    const PropertyBagGroup* m_SupportBlueprint = nullptr;
    int32_t m_DeploymentMode = kDeployHero;
};
