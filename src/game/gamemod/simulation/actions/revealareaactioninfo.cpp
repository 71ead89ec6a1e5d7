/*
 * Reads the reveal's attributes and builds a RevealAreaAction from them. Execute copies the
 * player's ID, the target's position and the loaded values into Settings, so the running action
 * needs neither this description nor the target again. The disc therefore stays where the target
 * was at that moment, even if the target moves on.
 */
#include "game/gamemod/simulation/actions/revealareaactioninfo.h"

#include "engine/corvane/player.h"
#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/revealareaaction.h"

bool RevealAreaActionInfo::Load(AttributesInterface& attributes)
{
    prop::GetFloatWithDefault(attributes, "radius", 0.01f, 10000.01f, 5.0f, radius);
    float seconds = 5.0f;
    prop::GetFloatWithDefault(attributes, "duration", 0.0f, 1000.0f, 5.0f, seconds);
    durationTicks = SecondsToTicks()(seconds);
    prop::GetBoolWithDefault(attributes, "all_player", false, allPlayers);
    prop::GetBoolWithDefault(attributes, "fire_and_forget", false, fireAndForget);
    return true;
}

bool RevealAreaActionInfo::CheckOwner(const ConstOwnerPointer& owner) const
{
    return owner.GetOwningPlayer() != nullptr;
}

bool RevealAreaActionInfo::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    // The owner test is repeated here because Execute relies on this check alone before it reads
    // the owner's player.
    return CheckOwner(owner) && target.GetKind() != Target::TK_Player;
}

std::unique_ptr<Action> RevealAreaActionInfo::Execute(const ConstOwnerPointer& owner,
                                                      const Target& target,
                                                      const ActionExecuteContext&) const
{
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    RevealAreaAction::Settings settings;
    settings.playerID = owner.GetOwningPlayer()->GetID();
    // Only x and z are kept: the disc lies flat on the ground plane and the target's height plays
    // no part.
    const Math::Vector3f centre = target.GetPosition();
    settings.x = centre.x;
    settings.z = centre.z;
    settings.radius = radius;
    settings.durationTicks = durationTicks;
    settings.allPlayers = allPlayers;
    settings.fireAndForget = fireAndForget;
    return std::make_unique<RevealAreaAction>(OwnerAsTarget(owner), target, settings);
}
