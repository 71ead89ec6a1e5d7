/*
 * Turns commands that pass through the proxy into game events for the speech manager, and hands
 * each sent command to an optional listener. Two paths lead to OnUIGameEvent: OnSend derives an
 * event from the finished command through MakeCommandGameEvent, while the construction overrides
 * build one from their own arguments before the base class does its work. Both paths need a speech
 * manager and a player; without either no event is raised, but the command and the listener call
 * go on as usual. Events are built on the stack and delivered within the same call, so the proxy
 * keeps nothing between commands.
 */
#include "game/gamemodui/eventgeneratorcommandproxy.h"

#include "engine/corvane/command/targetdatarecords.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemodui/speecheventintake.h"
#include "game/gamemodui/speechmanager.h"

namespace
{
// The target of the command's custom data: its first target for the target records, none
// otherwise.
Target CommandTarget(const WorldCommand& command)
{
    // Stays a default Target both for a kind that carries none and for a dual or flag record that
    // fails to unpack, so the caller can't tell the two apart. The facing of a DualTargetData is
    // dropped.
    Target target;
    switch (command.GetCustomDataKind())
    {
        case CustomDataKind::SingleTargetData:
            UnpackCommandSingleTarget(command, target);
            break;
        case CustomDataKind::DualTargetData:
        {
            DualTargetData data;
            if (UnpackCommandDualTargetData(command, data))
            {
                target = data.target;
            }
            break;
        }
        case CustomDataKind::FlagTargetData:
        {
            FlagTargetData data;
            if (UnpackCommandFlagTargetData(command, data))
            {
                target = data.target;
            }
            break;
        }
        case CustomDataKind::FlagDualTargetData:
        {
            FlagDualTargetData data;
            if (UnpackCustomData(command, data))
            {
                target = data.target;
            }
            break;
        }
        default:
            break;
    }
    return target;
}

// The command's flags word: that of the flag records, 0 otherwise.
uint32_t CommandParameter(const WorldCommand& command)
{
    // Zero also results when a flag target record fails to unpack, so a zero value doesn't prove
    // that the command had no flags word.
    uint32_t flags = 0;
    switch (command.GetCustomDataKind())
    {
        case CustomDataKind::FlagData:
            GetCommandFlagData(command, flags);
            break;
        case CustomDataKind::FlagTargetData:
        {
            FlagTargetData data;
            if (UnpackCommandFlagTargetData(command, data))
            {
                flags = data.flags;
            }
            break;
        }
        case CustomDataKind::FlagDualTargetData:
        {
            FlagDualTargetData data;
            if (UnpackCustomData(command, data))
            {
                flags = data.flags;
            }
            break;
        }
        default:
            break;
    }
    return flags;
}

// Leaves firstID untouched when nothing matches, so the caller must preset it;
// MakeCommandGameEvent relies on this to report id 0. If several receivers match, the first in
// list order wins.
bool HasReceiverOfType(const WorldCommand& command, uint32_t type, uint32_t& firstID)
{
    for (const WorldCommand::Receiver& receiver : command.GetReceivers())
    {
        if (receiver.type == type)
        {
            firstID = receiver.id;
            return true;
        }
    }
    return false;
}
}  // namespace

// Works in two steps: the command code picks the event, then the event decides which fields are
// filled. On false, out keeps whatever the caller had in it.
bool MakeCommandGameEvent(const WorldCommand& command, uint32_t playerID, QueuedGameEvent& out)
{
    const uint32_t code = command.GetCommandID();
    uint32_t entityID = 0;
    uint32_t squadID = 0;
    uint32_t playerReceiver = 0;
    const bool toEntity = HasReceiverOfType(command, WorldCommandReceiver::RT_Entity, entityID);
    const bool toSquad = HasReceiverOfType(command, WorldCommandReceiver::RT_Squad, squadID);
    int32_t event = 0;
    // Within these ranges the code alone decides, whatever the receivers are: code 50 gives a
    // squad order even without a squad receiver, and squadID is then 0.
    if (code >= 1 && code <= 40)
    {
        event = kGameEventEntityOrder;
    }
    else if (code >= 42 && code <= 76)
    {
        event = kGameEventSquadOrder;
    }
    else if (code >= 78 && code <= 99)
    {
        event = kGameEventPlayerOrder;
    }
    else if (code == CMD_DefaultAction)
    {
        // Here the receivers decide. Entity is tried before squad and squad before player,
        // wherever they stand in the list: with squad 7 followed by entity 3, the result is an
        // entity order for entity 3. With none of the three kinds the event stays 0 and the
        // function returns false.
        event = toEntity  ? kGameEventEntityOrder
                : toSquad ? kGameEventSquadOrder
                : HasReceiverOfType(command, WorldCommandReceiver::RT_Player, playerReceiver)
                    ? kGameEventPlayerOrder
                    : 0;
    }
    if (event == 0)
    {
        return false;
    }
    // Resetting the whole record keeps ids, values or positions of an earlier command out of a
    // record that the caller reuses.
    out = QueuedGameEvent{};
    out.code = event;
    out.playerID = playerID;
    out.kind = static_cast<int32_t>(code);
    out.target = CommandTarget(command);
    // At most one of the two ids is filled, even if the command has both kinds of receiver. A
    // player order carries neither.
    if (event == kGameEventEntityOrder)
    {
        out.entityID = entityID;
    }
    else if (event == kGameEventSquadOrder)
    {
        out.squadID = squadID;
        out.value = static_cast<int32_t>(CommandParameter(command));
    }
    return true;
}

EventGeneratorCommandProxy::EventGeneratorCommandProxy(Player* player, CommandInterface& submitter)
    : CommandProxy(player, submitter)
{
}

EventGeneratorCommandProxy::~EventGeneratorCommandProxy() = default;

void EventGeneratorCommandProxy::OnSend(const WorldCommand& command)
{
    const uint32_t code = command.GetCommandID();
    const ModWorld* world = ModWorld::Instance();
    // This label serves the trace only and looks at the code alone. It repeats the ranges of
    // MakeCommandGameEvent, so a changed range has to be entered in both places.
    const char* kind = code >= 1 && code <= 40    ? "entity"
                       : code >= 42 && code <= 76 ? "squad"
                       : code >= 78 && code <= 99 ? "player"
                                                  : "world";
    const char* name = ModWorld::GetWorldCommandName(code);
    dbTracef("UI -- sent %s command %u (%s) for %d receivers at frame %u", kind, code,
             name != nullptr ? name : "unnamed", static_cast<int>(command.GetReceiverCount()),
             world != nullptr ? static_cast<unsigned>(world->GetTick()) : 0u);
    SpeechManager* speech = GetSpeechManager();
    QueuedGameEvent event;
    // The tests run left to right: the player is known to exist before its id is read, and the
    // event is used only when it was filled.
    if (speech != nullptr && GetPlayer() != nullptr &&
        MakeCommandGameEvent(command, GetPlayer()->GetID(), event))
    {
        speech->OnUIGameEvent(event);
    }
    // Independent of the test above: the listener also hears commands that raise no event, and it
    // gets a null player when the proxy has none.
    if (m_listener)
    {
        m_listener(command, GetPlayer());
    }
}

// Traces only. The speech event of a default action is made in OnSend, where there is a command
// whose receivers can be inspected.
void EventGeneratorCommandProxy::OnDefaultAction(uint32_t code, size_t squadCount)
{
    const ModWorld* world = ModWorld::Instance();
    const char* name = ModWorld::GetWorldCommandName(code);
    dbTracef("UI -- default action: command %u (%s) for %d squads at frame %u", code,
             name != nullptr ? name : "unnamed", static_cast<int>(squadCount),
             world != nullptr ? static_cast<unsigned>(world->GetTick()) : 0u);
}

void EventGeneratorCommandProxy::RaiseConstructionEvent(const PropertyBagGroup* blueprint,
                                                        const Math::Vector3f& position,
                                                        const Math::Vector3f& facing,
                                                        const Squad* builder)
{
    SpeechManager* speech = GetSpeechManager();
    if (builder == nullptr || speech == nullptr || GetPlayer() == nullptr)
    {
        return;
    }
    QueuedGameEvent event;
    event.code = kGameEventConstructionOrder;
    event.playerID = GetPlayer()->GetID();
    event.squadID = builder->GetID();
    // The blueprint travels both as id and as pointer. A null one doesn't suppress the event; it
    // gives id 0 and a null pointer.
    event.value = blueprint != nullptr ? static_cast<int32_t>(blueprint->GetID()) : 0;
    event.blueprint = blueprint;
    event.position = position;
    event.hasPosition = true;
    // The target holds just the facing, as a direction; the building site travels in position,
    // with hasPosition marking it as set.
    event.target.SetDirection(facing);
    speech->OnUIGameEvent(event);
}

int32_t EventGeneratorCommandProxy::IssueConstructStructure(const PropertyBagGroup* blueprint,
                                                            const Math::Vector3f& position,
                                                            const Math::Vector3f& facing,
                                                            const Squad* builder,
                                                            uint32_t alternative, bool queue)
{
    // Raised before the base class issues anything, so the event goes out whatever the call below
    // returns.
    RaiseConstructionEvent(blueprint, position, facing, builder);
    return CommandProxy::IssueConstructStructure(blueprint, position, facing, builder, alternative,
                                                 queue);
}

int32_t EventGeneratorCommandProxy::IssueConstructFence(const PropertyBagGroup* blueprint,
                                                        const Math::Vector3f& position,
                                                        const Math::Vector3f& facing,
                                                        const Squad* builder, uint32_t alternative,
                                                        bool queue)
{
    // The event carries neither alternative nor queue, nor which override raised it; only the
    // blueprint can tell a fence from a structure or a field.
    RaiseConstructionEvent(blueprint, position, facing, builder);
    return CommandProxy::IssueConstructFence(blueprint, position, facing, builder, alternative,
                                             queue);
}

int32_t EventGeneratorCommandProxy::IssueConstructField(const PropertyBagGroup* blueprint,
                                                        const Math::Vector3f& position,
                                                        const Math::Vector3f& facing,
                                                        const Squad* builder, uint32_t alternative,
                                                        bool queue)
{
    RaiseConstructionEvent(blueprint, position, facing, builder);
    // The qualified name is needed: an unqualified call would be virtual and come back to this
    // override.
    return CommandProxy::IssueConstructField(blueprint, position, facing, builder, alternative,
                                             queue);
}
