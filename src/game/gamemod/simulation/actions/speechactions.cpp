/*
 * Builds game events from loaded values and sends them through one helper. SpeechAction::Execute
 * is shared by the speech code classes, which vary the event through GetEventKind, GetEventPlayer
 * and GetRadius and may tighten CheckTarget. The events refer to members of the action, such as
 * the code list, instead of copying them, so a receiver that needs them after the send must take
 * its own copy. The kicker and UI speech actions build their own events.
 */
#include "game/gamemod/simulation/actions/speechactions.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/queries/movementqueries.h"

namespace
{
constexpr size_t kMaxSpeechCodeLength = 3;

// An entity target stands for the squad it belongs to. The result is null for other target kinds
// and for an entity without a squad.
const Squad* SquadOfTarget(const Target& target)
{
    if (target.GetKind() == Target::TK_Squad)
    {
        return target.GetSquad();
    }
    const Entity* entity = target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr;
    return entity != nullptr ? GetEntitySquad(*entity) : nullptr;
}

// Without an event system the event is silently dropped, so callers need no test of their own.
void Send(const GameEventSys::Event& event)
{
    if (GameEventSys* events = GameEventSys::Instance())
    {
        events->SendEvent(event);
    }
}
}  // namespace

bool SpeechAction::Load(AttributesInterface& attributes)
{
    // Cleared first, so a load without the node leaves an empty list and not earlier codes.
    codes.Clear();
    if (attributes.HasTable("speech_codes"))
    {
        ReadSpeechCodeList("speech_codes", attributes, codes, kMaxSpeechCodeLength);
    }
    return true;
}

bool SpeechAction::CheckTarget(const ConstOwnerPointer&, const Target&) const
{
    return codes.GetFirst() != -1;
}

const Player* SpeechAction::GetEventPlayer(const Target& target) const
{
    // With no squad or no world the result is null, and Execute still sends the event, without a
    // player.
    const Squad* squad = SquadOfTarget(target);
    return squad != nullptr && g_World != nullptr ? g_World->GetPlayerFromID(squad->GetOwnerID())
                                                  : nullptr;
}

std::unique_ptr<Action> SpeechAction::Execute(const ConstOwnerPointer&, const Target& target,
                                              const ActionExecuteContext&) const
{
    Send(SpeechGameEvent(GetEventKind(), GetEventPlayer(target), target, codes, GetRadius()));
    return nullptr;
}

bool SpeechWarningAction::Load(AttributesInterface& attributes)
{
    prop::GetFloatWithDefault(attributes, "warning_radius", 0.0f, 100000.0f, 0.0f, warningRadius);
    // The base load reads the codes; without this call the list would stay empty and CheckTarget
    // would refuse every target.
    return SpeechAction::Load(attributes);
}

bool SpeechExpressionAction::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    // The squad is required on top of the codes because GetEventPlayer finds the player through
    // it.
    return SquadOfTarget(target) != nullptr && SpeechAction::CheckTarget(owner, target);
}

bool SpeechVehicleAction::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    return SquadOfTarget(target) != nullptr && SpeechAction::CheckTarget(owner, target);
}

bool TriggerKickerAction::Load(AttributesInterface& attributes)
{
    LoadKickerMessage(attributes, kicker, "kicker_message");
    return true;
}

std::unique_ptr<Action> TriggerKickerAction::Execute(const ConstOwnerPointer& owner,
                                                     const Target& target,
                                                     const ActionExecuteContext&) const
{
    Send(KickerGameEvent(owner.GetOwningPlayer(), target, kicker));
    return nullptr;
}

bool PlaySpeechAction::Load(AttributesInterface& attributes)
{
    prop::GetStringWithDefault(attributes, "icon", "", kMaxIconLength, icon);
    speech = prop::GetLocString(attributes, "speech");
    return true;
}

bool PlaySpeechAction::CheckTarget(const ConstOwnerPointer&, const Target&) const
{
    return !speech.IsEmpty();
}

std::unique_ptr<Action> PlaySpeechAction::Execute(const ConstOwnerPointer& owner, const Target&,
                                                  const ActionExecuteContext&) const
{
    // Only a line of the string table has a key the UI can show and voice.
    if (speech.GetID() == 0)
    {
        // CheckTarget tests only that the text is not empty, so the key needs this test of its
        // own.
        return nullptr;
    }
    const Player* player = owner.GetPlayer();
    // An owner that gives no player directly is resolved through the owner ID of its entity, or
    // else of its squad. With neither, InvalidID is looked up.
    if (player == nullptr && g_World != nullptr)
    {
        const Entity* entity = owner.GetEntity();
        const Squad* squad = owner.GetSquad();
        const uint32_t id = entity != nullptr  ? entity->GetOwnerID()
                            : squad != nullptr ? squad->GetOwnerID()
                                               : Player::InvalidID;
        player = g_World->GetPlayerFromID(id);
    }
    Send(PlaySpeechGameEvent(player, icon, speech));
    return nullptr;
}
