#pragma once

// What an entity gives back to its owner when the owner destroys it (CMD_Destroy): the
// building tuning's requisition and power back-percentages of the entity's cost, scaled by
// its health over its maximum health. An entity without owner, or one still under
// construction, gives nothing back; so does one without health left.

#include "game/gamemod/simulation/propertybags/resourceamount.h"

class Entity;
class PropertyBagGroup;
class Squad;

// The blueprint's "cost_ext" cost (its "time_cost" table's "cost"), requisition and power
// through the entity's cost modifiers; 0 each without the bag.
ResourceAmount GetCostForEntity(const Entity& entity);

// The amount the owner gets back.
ResourceAmount ComputeDestroyRefund(const Entity& entity);

// Pays the refund to the owner (nothing when it is empty). Called before the entity is killed.
void RefundDestroyedEntity(const Entity& entity);

// What an unfinished structure gives back when it is lost at `progress` (0..1): its cost, and
// with the construction bag's "use_refund_percentage" (1 - progress) x
// "cancel_refund_percentage" of it once work has begun (nothing for a percentage of 0 or
// less). The same share of the "cost_ext" energy goes to `energy` when given. False (and
// nothing) without an entity blueprint or "cost_ext".
bool ComputeStructureRefund(const Entity& structure, float progress, ResourceAmount& out,
                            float* energy = nullptr);

// What a builder squad paid for a structure beside the player's resources, given back: the
// construction bag's "use_slot_item" into the container that the item designates for the squad,
// and `energy` (when above 0) to its squad energy, within its maximum. Nothing without a squad.
void ReturnStructureSquadCharges(const PropertyBagGroup& blueprint, const Squad* squad,
                                 float energy);
