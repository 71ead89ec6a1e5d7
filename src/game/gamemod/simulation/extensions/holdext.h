#pragma once

// The hold side of garrisoning (entity extension 15, on entities with "hold_ext"): the
// bookkeeping of which squads are loading into the hold, which it holds and which left it
// unloading, and the decisions of who may enter. The squad side (SquadHoldableExt) and the hold
// queries ask it through the operations below.
//
// This is the least hold: it holds no squads, lets none in and loads nothing. The registry does
// not make it yet, so every hold query answers "not in a hold" until the hold's own behaviour
// arrives behind these operations.

#include <cstdint>
#include <vector>

#include "engine/corvane/controller/entityextension.h"

class Entity;
class Squad;

class HoldExt : public EntityExtension
{
public:
    explicit HoldExt(EntityController& controller);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "HoldExt"; }

    // The hold record's bookkeeping
    virtual bool IsSquadHeld(const Squad& squad) const;
    virtual bool IsSquadLoading(const Squad& squad) const;
    virtual bool HasHeldSquad() const;
    // The ids of the squads it holds, in the order they entered; none here.
    virtual std::vector<uint32_t> GetHeldSquadIDs() const;
    // A held squad's minimum hold time has passed (a shared hold: some squad is in its pool).
    virtual bool HasSquadReadyToLeave() const;
    // Forgets a squad that left unloading.
    virtual void RemoveUnloadingSquad(const Squad& squad);

    // Entering
    virtual bool CanLoadSquad(const Squad& squad, bool ignoreCapacity, bool fullInformation) const;
    virtual void LoadSquadImmediately(Squad& squad, bool applyMinimumHold, bool ignoreCapacity);
};

// The entity's HoldExt, or null (null entity, no controller, no extension).
HoldExt* GetEntityHoldExt(const Entity* entity);
