#pragma once

// One weapon mount of an entity with a combat extension: the weapons it may carry (its table,
// unique by weapon blueprint), the weapons made for them (at most one per blueprint, owned
// here), and at most one current weapon, which it keeps in the owning extension's list of
// mounted weapons. A switch happens at once when the current weapon is idle and waits for it
// otherwise. Every change of the current weapon goes to the entity's controller
// (ModEvent_EntityWeaponChange) and then to the hardpoint's own observers; the weapons report
// their shots and their enabled state through NotifyWeaponEvent.
//
// Saved as the folder "WPHP" 2001 holding the data chunks "WPHP" 2000 (table size, disabled,
// current entry), "CWPW" 2000 (the entries), "WPST" 1 (the current weapon's own state; older
// saves have none) and "WPOW" 1 (the switch under way and the other weapons' states; the folder
// 2000 has none and lists no accessories); docs/formats/controllers.md gives the fields.
// Simulation thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/controller/modeventobservable.h"
#include "game/gamemod/simulation/propertybags/combatextinfo.h"

class EntityController;
class PropertyBagGroup;
class Weapon;

namespace fs
{
class Chunky;
}

class WeaponHardPoint : public ModEventObservable
{
public:
    using WeaponEntry = CombatExtInfo::WeaponEntry;
    // The data chunks "WPHP" and "CWPW"; the folder is kFolderVersion.
    static constexpr uint32_t kSaveVersion = 2000;
    // The folder: 2001 lists accessories too and adds "WPOW"; 2000 (without both) still loads.
    static constexpr uint32_t kFolderVersion = 2001;
    // The switch under way and the other weapons' states, "WPOW" in the folder after "WPST".
    static constexpr uint32_t kOtherWeaponsVersion = 1;
    // The current weapon's state chunk "WPST" in the folder, after "CWPW".
    static constexpr uint32_t kStateVersion = 1;
    static constexpr uint32_t kMaxStateBytes = 4096;
    // The most table entries a save may list.
    static constexpr uint32_t kMaxSavedEntries = 256;
    // The weapon events of NotifyWeaponEvent.
    enum WeaponEvent : int32_t
    {
        WE_Fired = 0,
        WE_ManualFireExited = 1,
        WE_SetEnabled = 2,
    };

    // Copies the table and the defaults and selects the first entry's weapon.
    WeaponHardPoint(const CombatExtInfo::HardpointInfo& info, EntityController& controller,
                    std::vector<Weapon*>& activeWeapons);
    ~WeaponHardPoint() override;
    WeaponHardPoint(const WeaponHardPoint&) = delete;
    WeaponHardPoint& operator=(const WeaponHardPoint&) = delete;

    // Weapon table
    const std::vector<WeaponEntry>& GetWeaponTable() const { return m_weaponTable; }
    bool HasWeaponEntry(const PropertyBagGroup* weapon) const;
    const WeaponEntry* FindWeaponEntry(const PropertyBagGroup* weapon) const;
    bool HasEntryOfType(int32_t type) const;
    const WeaponEntry* FindDefaultEntry() const;
    // False (nothing changed) when an entry names the same blueprint.
    bool AddWeaponEntry(const WeaponEntry& entry);
    // Later entries keep their order; the current weapon stays. A pending switch to the
    // removed blueprint is called off and the current weapon is active again.
    bool RemoveWeaponEntry(const PropertyBagGroup* weapon);

    // Switching
    // Null asks for no weapon. False only for a blueprint outside the table.
    bool SetWeapon(const PropertyBagGroup* weapon, bool tearDownOld, bool setUpNew);
    // Makes the entry's weapon current now (a busy default weapon stays instead).
    void SelectWeapon(const PropertyBagGroup* weapon);
    // Hides and unmounts the current weapon; false when it was not mounted (it stays).
    bool ClearWeapon();
    // As ClearWeapon, but only an idle default weapon goes.
    bool ReleaseWeapon();
    bool CancelPendingSwitch();
    // The tick: the weapon's cycle, the pending switch, then the weapons no entry names go.
    void Update();

    // State
    int32_t GetIndex() const { return m_index; }
    Weapon* GetCurrentWeapon() const { return m_currentWeapon; }
    const WeaponEntry& GetCurrentEntry() const { return m_currentEntry; }
    const std::vector<std::unique_ptr<Weapon>>& GetWeapons() const { return m_weapons; }
    bool IsDisabled() const { return m_disabled; }
    // Sets the flag and passes it to the current weapon.
    void SetDisabled(bool disabled);
    bool IsSwitchPending() const { return m_switchPending; }
    const PropertyBagGroup* GetPendingWeapon() const { return m_pendingWeapon; }
    bool IsPendingSetup() const { return m_pendingSetup; }
    bool IsNotifying() const { return m_notifying; }
    // While off, Update does nothing (the hold logic switches it).
    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    // While set, a melee weapon on it swings without striking (the melee state holds the blow).
    bool IsStrikeHeld() const { return m_strikeHeld; }
    void SetStrikeHeld(bool held) { m_strikeHeld = held; }
    const Math::Vector3f& GetDefaultHeading() const { return m_defaultHeading; }
    const Math::Vector3f& GetDefaultOrigin() const { return m_defaultOrigin; }
    float GetMuzzleLength() const { return m_muzzleLength; }

    // Events from the weapons (WeaponEvent); other kinds are ignored.
    void NotifyWeaponEvent(int32_t kind);

    // Persistence
    void Save(fs::Chunky& chunky) const;
    // False for a chunk of another version; throws the chunk reader's exception for a damaged
    // one, before anything changes. A saved blueprint that no longer exists is dropped with a
    // content warning; the saved current weapon is restored when it is in the table, else the
    // first default one; the other weapons come back with their states, and the switch under
    // way unless it was to a blueprint that is gone.
    bool Load(fs::Chunky& chunky);
    // The last Load gave the current weapon its saved state.
    bool RestoredWeaponState() const { return m_restoredWeaponState; }
    // "[ <index>. " and the weapons' blueprint names, the current one "(active)"; nothing
    // without weapons.
    void AppendDebugString(std::string& text) const;

private:
    Weapon* FindOrCreateWeapon(const WeaponEntry& entry);
    bool IsMounted(const Weapon* weapon) const;
    void ClearPendingSwitch();
    void SendChangeEvents();
    void UpdateAnimatorAttachment(bool show) const;
    void PurgeUnlistedWeapons();

    bool m_disabled = false;
    bool m_strikeHeld = false;
    int32_t m_index = 0;
    std::vector<WeaponEntry> m_weaponTable;
    Math::Vector3f m_defaultHeading;
    Math::Vector3f m_defaultOrigin;
    float m_muzzleLength = 0.0f;
    std::vector<std::unique_ptr<Weapon>> m_weapons;
    std::vector<Weapon*>& m_activeWeapons;  // the owning extension's
    Weapon* m_currentWeapon = nullptr;
    WeaponEntry m_currentEntry;
    EntityController& m_controller;
    bool m_switchPending = false;
    const PropertyBagGroup* m_pendingWeapon = nullptr;
    bool m_pendingSetup = false;
    bool m_notifying = false;
    bool m_active = true;
    bool m_restoredWeaponState = false;
};

// Makes the runtime weapon of a table entry; null when none can be made (the hardpoint keeps
// its weapon). By default a melee blueprint makes a MeleeWeapon and any other a RangedWeapon;
// tests install their own.
using HardpointWeaponFactory = std::unique_ptr<Weapon> (*)(
    EntityController& controller, const CombatExtInfo::WeaponEntry& entry,
    const CombatExtInfo::HardpointInfo& hardpoint);
// Null restores the default.
void SetHardpointWeaponFactory(HardpointWeaponFactory factory);
std::unique_ptr<Weapon> CreateHardpointWeapon(const CombatExtInfo::WeaponEntry& entry,
                                              EntityController& controller,
                                              WeaponHardPoint& hardpoint);
