/*
 * Turns the custom data of an ability command into an AbilityOrder for the simulation.
 * UnpackAbilityPayload reads one of four record kinds into a local order, looks up the ability's
 * blueprint, moves positions into the world, converts the targets to what the ability takes and
 * derives the flags from the match rules. The caller's order is written as the last step, so a
 * refused command leaves it as it was. Refusals are traced, except for a command that carries
 * another kind of data, which just yields false.
 */
#include "game/gamemod/simulation/abilities/abilitypayload.h"

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "game/gamemod/simulation/abilities/abilityqueries.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"

namespace
{
// The game-type bits of the single-player and multiplayer campaigns.
constexpr uint32_t kCampaignGameTypes = 0xA;

bool IsEmpty(const Target& target)
{
    return target.GetKind() == Target::TK_None || target.GetKind() == Target::TK_Invalid;
}

// A position outside the world is moved to its edge; the mark is kept.
void MoveInsideWorld(Target& target)
{
    if (target.GetKind() != Target::TK_Position)
    {
        return;
    }
    Math::Vector3f position = target.GetPosition();
    // The test looks at x and z alone, so height by itself never triggers the clamp.
    if (!GroundDynamicsUtils::IsPointInsideWorld2D({position.x, position.z}))
    {
        GroundDynamicsUtils::ClampPositionInsideWorld(position);
        const uint8_t mark = target.GetMark();
        target.SetPosition(position);
        target.SetMark(mark);
    }
}

const PropertyBagGroup* FindAbilityBlueprint(uint32_t id)
{
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    return groups != nullptr ? groups->GetGroup(BGT_Ability, id) : nullptr;
}
}  // namespace

// Only writes the trace; the caller still has to return false itself. It names the first receiver,
// or 0 when the command has none, and the ability is 0 when the record could not be read.
void RefuseAbilityOrder(const WorldCommand& command, uint32_t abilityID, const char* why)
{
    const uint32_t receiver =
        command.GetReceiverCount() > 0 ? command.GetReceivers().front().id : 0u;
    dbTracef("SIM -- Command %u refused: ability %u for receiver %u (%s)", command.GetCommandID(),
             abilityID, receiver, why);
}

bool UnpackAbilityPayload(const WorldCommand& command, AbilityOrder& out)
{
    AbilityOrder order;
    uint32_t abilityID = 0;
    bool skip = false;
    bool useFlag = false;
    const CustomDataKind kind = command.GetCustomDataKind();
    if (kind == CustomDataKind::AbilityCommandData ||
        kind == CustomDataKind::AbilityCommandDirectionData)
    {
        AbilityCommandData data;
        if (!UnpackCustomData(command, data))
        {
            RefuseAbilityOrder(command, 0, "unreadable data");
            return false;
        }
        abilityID = data.abilityID;
        skip = data.value;
        useFlag = data.flag;
        order.primary[0] = data.target;
        if (kind == CustomDataKind::AbilityCommandDirectionData)
        {
            order.secondary[0] = data.direction;
            order.directional = true;
        }
    }
    else if (kind == CustomDataKind::AbilityTargetListData ||
             kind == CustomDataKind::AbilityTargetListDirectionsData)
    {
        AbilityTargetListData data;
        if (!UnpackCustomData(command, data))
        {
            RefuseAbilityOrder(command, 0, "unreadable data");
            return false;
        }
        abilityID = data.abilityID;
        skip = data.value;
        useFlag = data.flag;
        const bool pairs = kind == CustomDataKind::AbilityTargetListDirectionsData;
        for (size_t i = 0; i < AbilityOrder::kTargets; ++i)
        {
            // In the paired kind a missing direction ends the list even if the target is usable:
            // with directions for targets 0 and 2 but not 1, only target 0 is kept. If entry 0
            // fails, primary[0] stays empty and the check after the branches refuses the order.
            if (IsEmpty(data.targets[i]) ||
                (pairs && data.directions[i].GetKind() != Target::TK_Direction))
            {
                break;
            }
            order.primary[i] = data.targets[i];
            if (pairs)
            {
                order.secondary[i] = data.directions[i];
            }
        }
        order.directional = pairs;
    }
    else
    {
        return false;
    }
    if (IsEmpty(order.primary[0]))
    {
        RefuseAbilityOrder(command, abilityID, "no usable first target");
        return false;
    }
    order.ability = FindAbilityBlueprint(abilityID);
    const AbilityBag* bag = order.ability != nullptr ? RequireAbilityBag(*order.ability) : nullptr;
    if (bag == nullptr || bag->activation != AbilityBag::AA_Targeted)
    {
        RefuseAbilityOrder(command, abilityID, "not a targeted ability");
        return false;
    }
    // Each target the order names becomes the ability's own target (an entity its squad or
    // its holder, a position for a position ability...), up to the first empty one.
    for (Target& target : order.primary)
    {
        if (IsEmpty(target))
        {
            break;
        }
        MoveInsideWorld(target);
        // The copy is needed because MakeTargetForAbility resets its output before it reads the
        // source; passing the same object twice would wipe the target.
        const Target source = target;
        MakeTargetForAbility(source, target, abilityID);
    }
    // The conversion above may have emptied a target that was set before. Only the first one
    // decides refusal here.
    if (IsEmpty(order.primary[0]))
    {
        RefuseAbilityOrder(command, abilityID, "the ability takes no such target");
        return false;
    }
    const ModMatchRules& rules = ModMatchRules::Instance();
    order.useFlag = useFlag;
    order.skipCost = skip && rules.AreCheatCommandsAllowed();
    // The receiver's ownership matters if the order's flag asks for it, or if the match is neither
    // a campaign nor open to cheat commands. Game type 0x2 gives 0x2 & 0xA = 2, so only the flag
    // can ask; 0x4 gives 0, so ownership is checked unless cheat commands are allowed.
    order.checkOwnership = useFlag || ((rules.GetGameType() & kCampaignGameTypes) == 0 &&
                                       !rules.AreCheatCommandsAllowed());
    out = order;
    return true;
}
