#pragma once

// What the moving extension reads of formation movement: whether a squad moves in formation
// (its formation extension) and, for a member, its slot and speed factor (its element
// extension). Those extensions implement it; an object whose extension of that id does not
// counts as not in formation.

#include <cstdint>

class Entity;
class Squad;

class FormationRecord
{
public:
    virtual ~FormationRecord() = default;

    // Of the squad's formation extension.
    virtual bool IsFormationActive() const;
    // Of a member's element extension: its slot (-1 none) and the factor on its speed that
    // keeps it in its slot.
    virtual int32_t GetFormationSlot() const;
    virtual float GetFormationSpeedFactor() const;

    // The record of the squad's formation extension, else null.
    static const FormationRecord* OfSquad(const Squad& squad);
    // The record of the entity's element extension, else null.
    static const FormationRecord* OfElement(const Entity& entity);
};

// The factor formation movement puts on a member's speed: 1 unless its squad's formation is
// active and it has an element, then 1 for slot -1, else the element's speed factor.
float GetFormationSpeedFactor(const Entity& entity);
