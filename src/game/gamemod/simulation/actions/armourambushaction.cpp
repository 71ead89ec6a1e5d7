/*
 * Switches on the camouflage of a player's entities of one unit type and makes those hidden in
 * suitable cover lie in wait. Load turns the type's name into an index, and Execute compares it
 * with the type list in each entity's blueprint. It is finished within the one call, so there is
 * no running state to save or restore.
 */
#include "game/gamemod/simulation/actions/armourambushaction.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/cover/coverext.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/camouflageext.h"
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/coverinfo.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

namespace
{
// Whether the cover the entity stands in lets it hide (the cover tuning's "can_camouflage").
bool StandsInCamouflagingCover(const CoverExt& cover)
{
    // Missing tuning or a cover type beyond the tuning's list counts as cover that cannot hide
    // anything; the size test has to come before the indexing.
    const ModTuning::CoverInfo* tuning = GetCoverTuningBag();
    return tuning != nullptr && cover.GetCoverType() < tuning->coverTypes.size() &&
           tuning->coverTypes[cover.GetCoverType()].canCamouflage;
}

// Sends a stop to one receiver in the player's name, as an immediate command. It uses g_World
// unchecked; Execute has tested it before any entity is handled.
void IssueStop(uint32_t commandID, WorldCommandReceiver::Type receiver, uint32_t receiverID,
               uint32_t playerID)
{
    WorldCommand command(commandID, WorldCommand::PT_Immediate, playerID);
    command.AddReceiver(receiver, receiverID);
    g_World->DoCommand(command);
}

// An entity hidden in cover lies in wait: it and its squad stop, its camouflage counts one
// activation more and its squad is free to fire.
void LieInWait(Entity& entity)
{
    const CoverExt* cover = CoverExt::Of(entity);
    CamouflageExt* camouflage = CamouflageExt::Of(entity);
    if (cover == nullptr || camouflage == nullptr || !StandsInCamouflagingCover(*cover))
    {
        return;
    }
    // An entity without a squad still lies in wait; the steps for the squad then find nothing to
    // work on.
    Squad* squad = entity.GetSquadID() != Squad::InvalidID
                       ? g_World->GetSquadFromID(entity.GetSquadID())
                       : nullptr;
    if (squad != nullptr)
    {
        IssueStop(SCMD_Stop, WorldCommandReceiver::RT_Squad, squad->GetID(), entity.GetOwnerID());
    }
    IssueStop(CMD_Stop, WorldCommandReceiver::RT_Entity, entity.GetID(), entity.GetOwnerID());
    // Nothing here asks whether the entity already lies in wait, so executing the action again
    // counts a further activation.
    camouflage->Activate();
    if (SquadCombatStanceExt* stance = GetSquadCombatStance(squad))
    {
        stance->ClearCeaseFire();
    }
}
}  // namespace

bool ArmourAmbushAction::Load(AttributesInterface& attributes)
{
    std::string name;
    prop::GetStringWithDefault(attributes, "identifying_type", "", kMaxNameLength, name);
    const FamilyManager* families = FamilyManager::Instance();
    // Loading succeeds even when no index is found: an empty name or a missing family manager
    // gives -1, and Execute then does nothing.
    identifyingType =
        families != nullptr && !name.empty()
            ? FindFamilyTypeIndex(families->GetFamily(FamilyManager::kTypeUnitClass), name)
            : -1;
    return true;
}

std::unique_ptr<Action> ArmourAmbushAction::Execute(const ConstOwnerPointer& owner, const Target&,
                                                    const ActionExecuteContext&) const
{
    const Player* player = owner.GetOwningPlayer();
    if (player == nullptr || g_World == nullptr || identifyingType < 0)
    {
        return nullptr;
    }
    for (Entity* entity : g_World->GetEntitiesInIdOrder())
    {
        // The controller is needed to switch the extension on, so entities without one are passed
        // over.
        if (entity->GetOwnerID() != player->GetID() || entity->GetController() == nullptr)
        {
            continue;
        }
        // The types come from the blueprint, and an entity may list several; one match is enough.
        const std::vector<int32_t> types = BlueprintAccess::Instance().GetIndexList(
            entity->GetBlueprint(), "type_ext", "unit_type_list");
        if (std::find(types.begin(), types.end(), identifyingType) != types.end())
        {
            entity->GetController()->SetEnabledExtension(EXTID_Camouflage, true);
            // Every match has its extension enabled, in cover or not; LieInWait itself decides
            // whether the rest applies.
            LieInWait(*entity);
        }
    }
    return nullptr;
}
