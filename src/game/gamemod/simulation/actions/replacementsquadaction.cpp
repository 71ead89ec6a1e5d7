/*
 * Reads the replacement settings and starts the running state that does the work. Load turns the
 * period into ticks and collects the known blueprints in key order; Execute finds the owning
 * player's id and passes it on together with this action. The state keeps a reference to the
 * action, so the action has to outlive it.
 */
#include "game/gamemod/simulation/actions/replacementsquadaction.h"

#include <cstdio>
#include <string>

#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/replacementsquadactionstate.h"

bool ReplacementSquadAction::Load(AttributesInterface& attributes)
{
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, "period", 0.0f, 1000.0f, 0.0f, seconds);
    periodTicks = SecondsToTicks()(seconds);
    prop::GetIntWithDefault(attributes, "maximum_replacements", 0, 2147483647, 100,
                            maximumReplacements);
    squadTable.clear();
    attributes.EnterTable("squad_table");
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    for (int i = 1; i <= kMaxTableEntries; ++i)
    {
        char key[16];
        std::snprintf(key, sizeof(key), "squad_%02d", i);
        // The first missing key ends the table: with squad_01, squad_02 and squad_04 present,
        // squad_04 is not read.
        if (!attributes.HasValue(key))
        {
            break;
        }
        std::string name;
        prop::GetStringWithDefault(attributes, key, "", kMaxNameLength, name);
        const PropertyBagGroup* blueprint =
            groups != nullptr && !name.empty() ? groups->GetGroup(name) : nullptr;
        // A skipped name leaves no gap, so an entry's index may not follow from its key number.
        if (blueprint != nullptr)
        {
            squadTable.push_back(blueprint);
        }
    }
    attributes.LeaveTable();
    return true;
}

std::unique_ptr<Action> ReplacementSquadAction::Execute(const ConstOwnerPointer& owner,
                                                        const Target& target,
                                                        const ActionExecuteContext&) const
{
    // An owner without a player still gets a state, which then holds InvalidID as its player id.
    const Player* player = owner.GetOwningPlayer();
    return std::make_unique<ReplacementSquadActionState>(
        OwnerAsTarget(owner), target, player != nullptr ? player->GetID() : Player::InvalidID,
        *this);
}
