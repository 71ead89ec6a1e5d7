/*
 * Counts squad members by blueprint, picks the blueprint to reinforce a squad with, and gives
 * population costs. GetReinforcePopulation asks PickReinforceEntityBlueprint, which compares the
 * result of CountSquadMembersOfBlueprint with each entry's limit. GetSquadPopulation works from
 * the blueprint alone and needs no live squad.
 */
#include "game/gamemod/simulation/actions/squadpopulation.h"

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/squadloadoutext.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/populationextinfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

int32_t CountSquadMembersOfBlueprint(const Squad* squad, const PropertyBagGroup* entityBlueprint)
{
    if (squad == nullptr ||
        BlueprintAccess::Instance().GetSquadLoadout(squad->GetBlueprint()).empty())
    {
        return 0;
    }
    int32_t count = 0;
    for (const Entity* member : GetSquadMembers(squad, false))
    {
        if (member->GetBlueprint() == entityBlueprint)
        {
            ++count;
        }
    }
    return count;
}

void GetSquadPopulation(PopulationPair& out, const PropertyBagGroup* squadBlueprint,
                        const PropertyBagGroup* excluded)
{
    out = GetSquadOwnPopulation(squadBlueprint, excluded);
}

const PropertyBagGroup* PickReinforceEntityBlueprint(const Squad* squad)
{
    if (squad == nullptr)
    {
        return nullptr;
    }
    const SquadController* controller = squad->GetController();
    const auto* loadoutExt =
        controller != nullptr
            ? ExtensionCast<const SquadLoadoutExt*>(controller->QI(SEXTID_Loadout))
            : nullptr;
    const SquadLoadout loadout = BlueprintAccess::Instance().GetSquadLoadout(squad->GetBlueprint());
    const PropertyBagGroup* picked = nullptr;
    int32_t pickedAllowed = 0;
    // The index must stay the entry's place in the loadout, since GetLoadoutLimit takes it;
    // entries without a blueprint are therefore skipped and not removed.
    for (size_t i = 0; i < loadout.size(); ++i)
    {
        const SquadLoadoutEntry& entry = loadout[i];
        if (entry.entityBlueprint == nullptr)
        {
            continue;
        }
        const int32_t allowed = loadoutExt != nullptr ? loadoutExt->GetLoadoutLimit(i) : entry.max;
        // The size of the limit decides, not the number missing, and the strict comparison keeps
        // the earlier entry on a tie. With A at 4 of 4, B at 0 of 1 and C at 1 of 2, A is full, B
        // is picked with 1, and C then replaces it because 2 > 1.
        if (CountSquadMembersOfBlueprint(squad, entry.entityBlueprint) < allowed &&
            (picked == nullptr || allowed > pickedAllowed))
        {
            picked = entry.entityBlueprint;
            pickedAllowed = allowed;
        }
    }
    return picked;
}

void GetReinforcePopulation(const Squad* squad, PopulationPair& out)
{
    const PropertyBagGroup* blueprint = PickReinforceEntityBlueprint(squad);
    // The output is overwritten in both cases, so no earlier value survives when there is nothing
    // to reinforce.
    out = blueprint != nullptr ? GetEntityBlueprintOwnPopulation(*blueprint, 1) : PopulationPair{};
}
