#pragma once

// What movement and posture read of an object's fighting: when it last attacked or was
// attacked, whether it is suppressed, and whether its weapons fire without setting up. The squad's
// combat behaviour extension and the entity's combat extension implement it; an object whose
// extension of that id does not (none yet, or a stand-in) counts as never in combat and not
// suppressed.

#include <cstdint>

class Entity;
class Squad;

class CombatRecord
{
public:
    virtual ~CombatRecord() = default;

    // The tick of the last attack made or taken; false when it never fought.
    virtual bool GetLastInCombatTick(uint32_t& tick) const;
    // In suppression state 1 (the squad's combat behaviour only).
    virtual bool IsSuppressed() const;
    // The ticks of the squad's last attack taken and made; -1 when never (the squad's combat
    // behaviour only).
    virtual int32_t GetBeAttackedTick() const;
    virtual int32_t GetDoAttackTick() const;
    // Every weapon engages without set-up or tear-down time (the entity's combat only).
    virtual bool CanFireWithoutSetup() const;

    // The record of the squad's combat behaviour extension, else null.
    static const CombatRecord* OfSquad(const Squad& squad);
    // The record of the entity's combat extension, else null.
    static const CombatRecord* OfEntity(const Entity& entity);
};

// The entity's squad, or the entity itself when it has none, fought within the last `ticks`
// ticks; false for null.
bool WasInCombatRecently(uint32_t ticks, const Entity* entity);
// The entity's weapons fire without set-up; true without a combat record.
bool CanEntityFireWithoutSetup(const Entity& entity);
// Every member's weapons do; false for null.
bool CanSquadFireWithoutSetup(const Squad* squad);
