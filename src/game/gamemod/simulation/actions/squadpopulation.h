#pragma once

// The population a squad's loadout stands for, and the member kind that reinforces a squad:
// what production, reinforcement and ability checks count before they add a member.

#include <cstdint>

#include "game/gamemod/simulation/propertybags/resourceamount.h"

class PropertyBagGroup;
class Squad;

// The squad's members whose blueprint is `entityBlueprint`; 0 for no squad and for a squad
// blueprint without loadout.
int32_t CountSquadMembersOfBlueprint(const Squad* squad, const PropertyBagGroup* entityBlueprint);
// The sum over the loadout entries with a non-zero starting count of that count (one less for
// the entry whose blueprint is `excluded`) times the blueprint's population cost; entries
// without a population bag add nothing; (0, 0) for no blueprint.
void GetSquadPopulation(PopulationPair& out, const PropertyBagGroup* squadBlueprint,
                        const PropertyBagGroup* excluded);
// Among the loadout entries, in order, whose blueprint has fewer members in the squad than the
// entry allows (the squad's loadout limit; the entry's maximum without a loadout extension),
// the first with the largest allowed count; null when every entry is full or there are none.
const PropertyBagGroup* PickReinforceEntityBlueprint(const Squad* squad);
// The population cost of one member of PickReinforceEntityBlueprint's kind, else (0, 0).
void GetReinforcePopulation(const Squad* squad, PopulationPair& out);
