#pragma once

// What the combat helpers read of an entity's weapons: the hardpoints in order, each with its
// slot value and weapon (null when the slot is empty), the current weapon and the reach. The
// entity's combat extension implements it.

#include <cstddef>
#include <cstdint>

#include "engine/corvane/target/target.h"

class Entity;
class WeaponRecord;

class CombatWeaponsRecord
{
public:
    struct Hardpoint
    {
        int32_t slot = 0;
        const WeaponRecord* weapon = nullptr;
    };

    // The hardpoints in order, read in place: `for (const Hardpoint& h : GetHardpoints())`.
    // The helpers walk them many times a step, so nothing is copied out.
    class HardpointRange
    {
    public:
        class Iterator
        {
        public:
            Iterator(const CombatWeaponsRecord& record, size_t index)
                : m_record(&record), m_index(index)
            {
            }
            Hardpoint operator*() const { return m_record->GetHardpointRecord(m_index); }
            Iterator& operator++()
            {
                ++m_index;
                return *this;
            }
            bool operator!=(const Iterator& other) const { return m_index != other.m_index; }

        private:
            const CombatWeaponsRecord* m_record;
            size_t m_index;
        };

        explicit HardpointRange(const CombatWeaponsRecord& record) : m_record(record) {}
        Iterator begin() const { return Iterator(m_record, 0); }
        Iterator end() const { return Iterator(m_record, m_record.GetHardpointRecordCount()); }

    private:
        const CombatWeaponsRecord& m_record;
    };

    virtual ~CombatWeaponsRecord() = default;

    virtual size_t GetHardpointRecordCount() const = 0;
    // Index below GetHardpointRecordCount().
    virtual Hardpoint GetHardpointRecord(size_t index) const = 0;
    HardpointRange GetHardpoints() const { return HardpointRange(*this); }
    // Null when none is chosen.
    virtual const WeaponRecord* GetCurrentWeapon() const = 0;
    // The current weapon's family does not check the target's relationship.
    virtual bool CurrentWeaponIgnoresRelationship() const;
    virtual float GetMaxWeaponRange() const = 0;
    // The current attack target (the forced weapon's, else the primary or secondary weapon's);
    // kind none when there is none.
    virtual Target GetAttackTarget() const { return Target(); }
    // Puts the weapons that need setting up in a set-up mode (1 allowed to set up, 0 held torn
    // down; `flag` set: torn down at once); nothing by default.
    virtual void SetSetupWeaponsMode(int32_t /*mode*/, int32_t /*flag*/) {}

    // The first hardpoint weapon that is enabled and melee (or not melee); null when none.
    const WeaponRecord* GetMeleeWeapon() const;
    const WeaponRecord* GetRangedWeapon() const;

    // The record of the entity's combat extension, else null.
    static const CombatWeaponsRecord* Of(const Entity& entity);
};
