#pragma once

// The wargear a squad has equipped (squad extension 17, on every squad), and which members
// carry each item: leaders first for "leader_only" and "leader_preferred" items, then the
// other members for "leader_preferred" and "no_leader" ones, at most "squad_wargear_count"
// receivers (0: no limit). The receivers' WargearExt wears the item; joining and leaving
// members make every record choose again. Equipping removes the records whose items conflict
// with the new one (WargearSlotsConflict for the squad's blueprint); removal swaps the last
// record into the freed place. Equipping also runs the item's slot-item squad actions and sets
// the squad's melee or ranged stance from what it wears.
//
// Saved as the data chunk "SWGE" version 1: the record count, then each record's item as a
// WargearItemRef (by blueprint name, so a changed mod cannot misread ids). An item the
// database no longer has is dropped. After a load the members that wear an item (their own
// saves put it back on) are its receivers, the receivers are chosen again, and a squad
// that saved nothing gets its defaults. Simulation thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/controller/squadextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class Entity;
class PropertyBagGroup;
class Squad;
class Wargear;

class SquadWargearExt : public SquadExtension
{
public:
    static constexpr uint32_t kSaveVersion = 1;
    // The most records a save may hold.
    static constexpr uint32_t kMaxSavedRecords = 64;

    struct Record
    {
        const PropertyBagGroup* wargear = nullptr;
        std::vector<uint32_t> receivers;  // member entity ids
    };

    explicit SquadWargearExt(SquadController& controller);
    static std::unique_ptr<Extension> Make(SquadController& controller,
                                           const SquadExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SquadWargearExt"; }
    // 5, 6 a member joined or left: every record chooses again; 10 the defaults; 21 after a
    // load: the records choose again, the defaults when there are none.
    void OnEvent(const SimEvent& event) override;
    // "Type: SquadWargearExt", "Wargear Count", each record's "Wargear ID" and file name.
    void GetSyncToken(CRCBlock& block) const override;
    std::string GetDebugString() const override;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    // Reads everything before it changes anything; a damaged chunk, a count the chunk cannot
    // hold, too many records or an unknown version leave the list as it was (false or the
    // reader's exception).
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // Unequips what conflicts, then adds a record for the item (even when no member suits it).
    void Equip(const PropertyBagGroup* wargear);
    // The first record of the item; false when none.
    bool Unequip(const PropertyBagGroup* wargear);
    void UnequipAt(size_t index);
    // Drops every record (the members keep what they wear), then equips the defaults.
    void ResetToDefaults();
    // Every member's blueprint defaults refreshed for its level, then ResetToDefaults.
    void EquipDefaultWargear();

    const std::vector<Record>& GetRecords() const { return m_records; }
    bool HasWargear(const PropertyBagGroup* wargear) const;
    // The first decorator name / replacement decorator of the equipped items; the
    // combination flag of the first item with either.
    std::string GetDecoratorName() const;
    std::string GetReplacementDecorator() const;
    bool GetCombinationDecorator() const;

private:
    std::vector<Entity*> Members() const;
    void AddRecord(const PropertyBagGroup* wargear);
    void RefreshRecord(Record& record);
    // After a load: the members that wear the record's item (their own saves put it back on)
    // are its receivers, so choosing again leaves them as they are, weapon state and all.
    void AdoptWearers(Record& record) const;
    void RunSlotItemActions(const Wargear& wargear, bool equip) const;
    void UpdateWeaponStance();

    std::vector<Record> m_records;
};

// The squad's extension, or null.
SquadWargearExt* QuerySquadWargearExt(const Squad* squad);
