#pragma once

// One survival-mode hero's progress: its squad blueprint, experience, prestige level, the five
// discretionary attribute points and the seven wargear slots, with the rules for levels,
// prestige and equipping. A plain record: the survival state owns one per hero and copies them
// by value into the running match's player heroes.
//
// Slots, in index order: "accessory_1", "accessory_2", "accessory_3", "armor",
// "commander_accessory", "weapon_1", "weapon_2". Wargear kinds: weapon (slot 5 or 6 by the
// weapon's slot for the hero), armour (3), accessory (0 to 2), commander accessory (4); the
// other kinds are never equipped.
//
// A match's player heroes run inside the simulation on every station: the set-up fills them
// with the plain setters (SetBlueprint, SetExperience, SetPrestigeLevel, SetSlot). The
// equipping rules (the constructor's EquipDefaults among them) check requirements against the
// local player's state (achievements), which differs between stations.
//
// Save form (inside the survival state's): version (32 bits, 2), experience (float), prestige
// level (32 bits), then the seven slots (BastionWargearSlot). The attribute points are not
// saved.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/propertybags/attributepoints.h"
#include "game/gamemod/simulation/propertybags/bastionwargearslot.h"

class BastionState;
class CRCBlock;
class PropertyBagGroup;
class WargearExtInfo;
struct HeroStatSummary;

namespace fs
{
class ByteStreamAdapter;
}

// A wargear item of a slot or an inventory: the wargear, "new" and "default".
using BastionWargearItem = BastionWargearSlot;
using BastionWargearList = std::vector<BastionWargearItem>;

class BastionHeroRecord
{
public:
    enum Slot : int32_t
    {
        kAccessory1 = 0,
        kAccessory2,
        kAccessory3,
        kArmour,
        kCommanderAccessory,
        kWeapon1,
        kWeapon2,
    };
    static constexpr int32_t kSlotCount = 7;
    static constexpr int32_t kAccessorySlots = 3;  // slots 0 to 2
    static constexpr int32_t kMaxPrestigeLevel = 3;
    static constexpr int32_t kAllKinds = 6;  // CollectEquipped: every kind
    static constexpr uint32_t kVersion = 2;
    static constexpr uint8_t kNoRace = 0xFF;
    // The request flag CanEquip adds for a hero other than the active state's selected one:
    // achievement requirements are not checked for it.
    static constexpr uint32_t kOtherHeroFlag = 0x80000000u;
    static constexpr std::array<const char*, kSlotCount> kSlotNames = {
        "accessory_1",         "accessory_2", "accessory_3", "armor",
        "commander_accessory", "weapon_1",    "weapon_2"};

    BastionHeroRecord() = default;
    // All zero, then EquipDefaults.
    explicit BastionHeroRecord(const PropertyBagGroup* hero);
    // The owning state belongs to the object, not to the value: copies have none.
    BastionHeroRecord(const BastionHeroRecord& other);
    BastionHeroRecord& operator=(const BastionHeroRecord& other);

    // Fields
    const PropertyBagGroup* GetBlueprint() const { return m_blueprint; }
    void SetBlueprint(const PropertyBagGroup* hero) { m_blueprint = hero; }
    // Every field zero and every slot empty (the blueprint too).
    void Reset();
    void ClearSlots();
    float GetExperience() const { return m_experience; }
    int32_t GetPrestigeLevel() const { return m_prestigeLevel; }
    // The match set-up's: false (nothing changed) outside 0 to kMaxPrestigeLevel.
    bool SetPrestigeLevel(int32_t level);
    const AttributePoints& GetAttributePoints() const { return m_attributePoints; }
    void SetAttributePoints(const AttributePoints& points) { m_attributePoints = points; }

    // Levels (thresholds of the owning state's tuning, else of the loaded blueprints).
    int32_t GetLevel() const;
    int32_t GetMaxLevel() const;
    float GetLevelProgress() const;  // 0 to 1
    void AddExperience(float amount);
    // Capped at the threshold of GetMaxLevel. Experience that drops, for a hero with a row in
    // its owning state, returns the hero's wargear to that row and refills it with the starting
    // wargear.
    void SetExperience(float experience);
    bool CanPrestige() const { return m_prestigeLevel < kMaxPrestigeLevel; }
    // Below the top prestige level: one level up and experience 0.
    void Prestige();
    // The race whose race blueprint name occurs in the hero's file name; kNoRace for none.
    uint8_t GetRaceId() const;

    // Slots. GetSlot is null for an empty slot or an index outside 0 to 6.
    const BastionWargearItem* GetSlot(int32_t index) const;
    // The match set-up's: the slot takes the item as it is, without the equipping rules.
    void SetSlot(int32_t index, const BastionWargearItem& item);
    int32_t FirstFreeAccessorySlot() const;  // 0 to 2, 3 when all are taken
    // The equipping rules. Removed lists may be null; defaults never go to them.
    void EquipWargear(const PropertyBagGroup* wargear, int32_t index, BastionWargearList* removed,
                      bool isDefault);
    void UnequipSlot(int32_t index, BastionWargearList* removed);
    void RemoveDefaults();
    // Empties every slot CanEquip refuses (and accessories beyond three), then EquipDefaults.
    void ValidateEquipment(BastionWargearList* removed);
    void EquipDefaults();
    // Whether the hero may equip the wargear; when allowed, `displaced` (may be null) gets the
    // slots the item would push out.
    bool CanEquip(const PropertyBagGroup* wargear, int32_t index,
                  std::vector<int32_t>* displaced) const;
    // The screens' forms: RemoveDefaults, the change, ValidateEquipment.
    void Equip(const PropertyBagGroup* wargear, int32_t index, BastionWargearList* removed);
    void Unequip(int32_t index, BastionWargearList* removed);

    // What the hero wears and may use.
    void CollectEquipped(std::vector<const PropertyBagGroup*>& out, int32_t kind) const;
    // The weapon blueprints of the equipped weapon wargear, for this hero.
    void CollectWeapons(std::vector<const PropertyBagGroup*>& out) const;
    // The equipped wargear, then each default of the loadout wargear (at the hero's level)
    // that is not listed and fits beside the listed items.
    void CollectAvailableWargear(const WargearExtInfo* loadoutWargear,
                                 std::vector<const PropertyBagGroup*>& out) const;
    // The hero's requirement context: blueprint, level, attribute points, weapons, equipped
    // wargear (group 0) and available wargear (group 1).
    PrerequisiteRecord BuildRequirementContext() const;
    bool CheckRequirements(const PrerequisiteList& prerequisites,
                           const PrerequisiteRecord& context) const;
    // The display summary of the inventory screen (herostatsummary).
    void BuildStatSummary(HeroStatSummary& summary) const;

    // A section named by the blueprint's file name (or "NULL"): "m_experience",
    // "m_prestigeLevel", "m_totalDiscretionaryAttributePoints" with the five points,
    // "EquippedWargear" with each slot's name, "m_PBG" and "m_IsNew".
    void AppendChecksum(CRCBlock& block) const;
    void Serialize(fs::ByteStreamAdapter& out) const;
    // Reads the save form, then ValidateEquipment. Throws fs::ByteStream::Exception when the
    // stream runs short or a slot's version is unknown; the record is then partly read.
    void Deserialize(fs::ByteStreamAdapter& in);

private:
    friend class BastionState;

    const BastionWargearItem& SlotAt(int32_t index) const
    {
        return m_slots[static_cast<size_t>(index)];
    }
    BastionWargearItem& SlotAt(int32_t index) { return m_slots[static_cast<size_t>(index)]; }
    float GetMaxExperience() const;
    // Whether some slot can hold the wargear for this hero: armour, an accessory, a commander
    // accessory, or a weapon with a weapon slot for the hero.
    bool HasSlotFor(const PropertyBagGroup* wargear) const;

    const PropertyBagGroup* m_blueprint = nullptr;
    float m_experience = 0.0f;
    int32_t m_prestigeLevel = 0;
    AttributePoints m_attributePoints;
    std::array<BastionWargearItem, kSlotCount> m_slots{};
    BastionState* m_owner = nullptr;  // the state whose hero list holds this record
};
