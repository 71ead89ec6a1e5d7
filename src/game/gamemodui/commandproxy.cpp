/*
 * Turns the interface's orders into world commands, hands them to a submitter and foresees their
 * effect until the simulation has run them. An order builds its command, packs its data and goes
 * through SendRecorded, which stamps the player and a sequence number into the command and files a
 * token, with a prediction for productions, cancellations, abilities and constructions.
 * OnCommandDone reads the stamp back and drops token and prediction, whether the command was
 * executed or cancelled. The queries in between add these pending records to the simulation's
 * state, so resources, population and queues look as if the orders had already taken effect. The
 * records are shared between threads under one mutex, and they must be filed before the command is
 * submitted.
 */
#include "game/gamemodui/commandproxy.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <utility>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/scopedcontrollogdisabler.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "engine/platform/recursivemutex.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/abilities/ability.h"
#include "game/gamemod/simulation/abilities/abilitycasters.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/abilities/abilityowners.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/production/productionitem.h"
#include "game/gamemod/simulation/production/productionqueuelookup.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/populationextinfo.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "game/gamemod/simulation/queries/relationshipqueries.h"
#include "game/gamemod/simulation/states/modcommandprioritizer.h"
#include "game/gamemod/simulation/states/modsquadcommandprioritizer.h"
#include "game/gamemodui/formationsplitter.h"
#include "game/gamemodui/speecheventintake.h"
#include "game/gamemodui/speechmanager.h"

// What the proxy has sent and the simulation has not reported done yet. Every member but the
// submitter is guarded by `mutex`: the owner's thread issues and reads predictions, the
// stepping thread reports commands done.
class CommandProxyPending
{
public:
    // One command in flight. OnCommandDone finds it by sequence, and IsOwnerBusy looks through its
    // receivers.
    struct Token
    {
        uint16_t sequence = 0;
        uint32_t code = 0;
        WorldCommand::ReceiverList receivers;
    };
    // A production order on its way to a queue. It stores no cost: the item is looked up again by
    // kind and blueprint on each query, so a queue that no longer offers it makes the record count
    // for nothing.
    struct Production
    {
        uint16_t token = 0;
        ConstOwnerPointer owner;
        int32_t kind = 0;
        const PropertyBagGroup* blueprint = nullptr;
        // A negative number from TakeTemporaryItemId, under which the predicted queue lists the
        // item. The cancel orders refuse negative ids, so an item in this state cannot be
        // cancelled yet.
        int32_t itemId = 0;
    };
    // A cancel order on its way. The queue entry is copied when the order is sent, so that its
    // refund can still be worked out while the order is pending.
    struct Cancellation
    {
        uint16_t token = 0;
        ConstOwnerPointer owner;
        ProductionQueueEntry item;  // the queue's entry of that id; an empty one when not found
    };
    // An ability order on its way. While it is here, CheckAbility refuses the same ability for the
    // same owner; other abilities and other owners are not affected.
    struct Ability
    {
        ConstOwnerPointer owner;
        uint16_t token = 0;
        uint32_t abilityId = 0;
    };
    // A building order on its way. Unlike a production it carries its cost and population with it,
    // both fixed at the moment of sending.
    struct Construction
    {
        const PropertyBagGroup* blueprint = nullptr;
        uint16_t token = 0;
        ResourceAmount cost;
        PopulationPair population;
    };

    explicit CommandProxyPending(CommandInterface& submitter) : submitter(submitter) {}

    CommandInterface& submitter;
    // Mutable because the const queries lock it too.
    mutable Plat::RecursiveMutex mutex;
    std::vector<Token> tokens;
    // The number the next command gets. It is 16 bits wide, as half of the reserved word, and goes
    // from 65535 back to 0.
    uint16_t nextSequence = 0;
    std::vector<Production> productions;
    std::vector<Cancellation> cancellations;
    std::vector<Ability> abilities;
    std::vector<Construction> constructions;
    World* observed = nullptr;  // the world the proxy watches, null when none
};

namespace
{
// The refusal of those orders that answer 0 for sent. The orders that return Send's result, such
// as IssueUpgradeRemove or IssueDestroySquads, answer a sequence number or -1 instead, so a 1 from
// them is a valid number and not a refusal.
constexpr int32_t kNotSent = 1;
// The refusal of an ability whose order is still in flight.
constexpr int32_t kAbilityOrderPending = 2;
// The refusal of a target that is no place or object.
constexpr int32_t kAbilityTargetRefused = 18;

// Null for a null player and for a player of another class; the predictions then answer with empty
// amounts.
const ModPlayer* AsModPlayer(const Player* player)
{
    return dynamic_cast<const ModPlayer*>(player);
}

// The item of the owner's queue a pending production stands for; null once the owner is gone
// or its queue offers no such item.
const ProductionItem* FindPendingItem(const CommandProxyPending::Production& production)
{
    const ProductionQueue* queue = GetOwnerProductionQueue(production.owner);
    return queue != nullptr
               ? queue->FindProductionItem(static_cast<ProductionItem::Kind>(production.kind),
                                           production.blueprint)
               : nullptr;
}

// Puts an owner into the form of a command's receiver list, so that IsOwnerBusy can compare the
// two. An owner of no kind would come out as a player, which is why IsOwnerBusy turns it away
// first.
WorldCommand::Receiver ReceiverOf(const ConstOwnerPointer& owner)
{
    switch (owner.GetKind())
    {
        case OwnerPointer::OP_Entity:
            return {WorldCommandReceiver::RT_Entity, owner.GetID()};
        case OwnerPointer::OP_Squad:
            return {WorldCommandReceiver::RT_Squad, owner.GetID()};
        default:
            return {WorldCommandReceiver::RT_Player, owner.GetID()};
    }
}

// The owner's command of the entity, squad or player family, issued by `issuer` (a player
// owner's command is issued by that player).
std::unique_ptr<WorldCommand> MakeOwnerCommand(const ConstOwnerPointer& owner, const Player* issuer,
                                               uint32_t entityCode, uint32_t squadCode,
                                               uint32_t playerCode, bool queue)
{
    if (const Entity* entity = owner.GetEntity())
    {
        return WorldDoCommandEntity(entityCode, queue, issuer, *entity);
    }
    if (const Squad* squad = owner.GetSquad())
    {
        return WorldDoCommandSquad(squadCode, queue, issuer, *squad);
    }
    if (const Player* player = owner.GetPlayer())
    {
        return WorldDoCommandPlayer(playerCode, queue, player, *player);
    }
    // Nothing stands behind the owner any more. The callers test for null and refuse the order.
    return nullptr;
}

// The unload record: the squad and the position as two targets, one of them alone, or none.
bool PackUnloadData(WorldCommand& command, const Squad* squad, const Math::Vector3f* position)
{
    Target squadTarget;
    Target positionTarget;
    if (squad != nullptr)
    {
        squadTarget.SetSquad(*squad);
    }
    if (position != nullptr)
    {
        positionTarget.SetPosition(*position);
    }
    if (squad != nullptr && position != nullptr)
    {
        // The position goes first and the squad second, whatever the order of this function's
        // parameters.
        return PackCommandDualTarget(command, positionTarget, squadTarget);
    }
    if (squad != nullptr || position != nullptr)
    {
        return SetCommandSingleTargetData(command, squad != nullptr ? squadTarget : positionTarget);
    }
    // With neither squad nor position the command travels without data, and that counts as
    // success.
    return true;
}

// An owner that is gone has no queue any more.
bool IsOwnerAlive(const ConstOwnerPointer& owner)
{
    // The test is for a production queue, so an owner that has none counts as gone as well.
    return GetOwnerProductionQueue(owner) != nullptr;
}

// Shared by all proxies, so two of them never work from separate counts. The first id handed out
// is -2, as the value is lowered before it is returned.
std::atomic<int32_t> g_temporaryItemId{-1};
}  // namespace

// Starts to watch the world that exists at this moment. Without one the proxy gets no reports as
// an observer, and its pending records stay until OnCommandDone is called some other way.
CommandProxy::CommandProxy(const Player* player, CommandInterface& submitter)
    : m_player(player), m_pending(std::make_unique<CommandProxyPending>(submitter))
{
    if (g_World != nullptr)
    {
        g_World->AttachCommandObserver(this);
        m_pending->observed = g_World;
    }
}

CommandProxy::~CommandProxy()
{
    // A world destroyed before the proxy has taken its observers with it.
    if (m_pending->observed != nullptr && m_pending->observed == g_World)
    {
        m_pending->observed->DetachCommandObserver(this);
    }
}

// Counts downward: -2, -3, -4 and so on. At INT_MIN one step further would overflow, so the count
// starts again at -2, and -1 is never handed out.
int32_t CommandProxy::TakeTemporaryItemId()
{
    int32_t current = g_temporaryItemId.load();
    int32_t next = 0;
    do
    {
        // Worked out anew on each round, because a failed exchange has loaded the value another
        // thread stored into `current`.
        next = current == INT_MIN ? -2 : current - 1;
    } while (!g_temporaryItemId.compare_exchange_weak(current, next));
    return next;
}

// For orders whose effect is not predicted. With a local player they still get a token, so they
// count in IsOwnerBusy and GetTokensInFlight.
int32_t CommandProxy::Send(std::unique_ptr<WorldCommand> command)
{
    return SendRecorded(std::move(command), {});
}

// The one way out for the commands built here. Returns -1 for a null command and otherwise the
// sequence number. Without a local player the command is still submitted, but it is not stamped,
// counted or recorded, and the number returned is merely the next free one.
int32_t CommandProxy::SendRecorded(std::unique_ptr<WorldCommand> command,
                                   const std::function<void(uint16_t)>& record)
{
    if (command == nullptr)
    {
        return -1;
    }
    // Called before the stamp is written and outside the lock, so the hook sees the command
    // without its reserved bytes.
    OnSend(*command);
    uint16_t sequence = 0;
    {
        std::lock_guard<Plat::RecursiveMutex> lock(m_pending->mutex);
        sequence = m_pending->nextSequence;
        if (m_player != nullptr)
        {
            // The low half is the player's id, the high half the sequence, written low byte first.
            // Player 3 with sequence 5 gives 0x00050003, so the bytes are 3, 0, 5, 0.
            // OnCommandDone puts them together in the same order, so both places have to change
            // together.
            const uint32_t word = (m_player->GetID() & 0xFFFFu) | (uint32_t{sequence} << 16);
            command->SetReserved({static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                                  static_cast<uint8_t>(word >> 16),
                                  static_cast<uint8_t>(word >> 24)});
            // The cast makes the number wrap: after 65535 comes 0.
            m_pending->nextSequence = static_cast<uint16_t>(sequence + 1);
            // Filed before Submit, as a command that runs at once is reported done during that
            // call. A token added afterwards would miss its report and stay in the list, leaving
            // its receivers busy.
            m_pending->tokens.push_back(
                {sequence, command->GetCommandID(), command->GetReceivers()});
            ++m_commandsSent;
            if (record)
            {
                // Runs with the mutex held, which is why the record functions add to the pending
                // lists without locking.
                record(sequence);
            }
        }
    }
    // Outside the lock: a submitter that runs the command at once reports it done here.
    Submit(std::move(command));
    return sequence;
}

void CommandProxy::Submit(std::unique_ptr<WorldCommand> command)
{
    if (command != nullptr)
    {
        m_pending->submitter.DoCommand(std::move(command));
    }
}

// Gives the proxy the shape of a command sink: a command handed in here gets its own sequence
// number and token. The number is dropped, so callers that need it use Send.
void CommandProxy::DoCommand(std::unique_ptr<WorldCommand> command)
{
    Send(std::move(command));
}

// The command carries the upgrade's id as its flags. The owner's kind picks both the command's
// code and the kind of production item that is predicted.
int32_t CommandProxy::IssueUpgrade(const ConstOwnerPointer& owner, const PropertyBagGroup* upgrade)
{
    if (upgrade == nullptr)
    {
        return kNotSent;
    }
    std::unique_ptr<WorldCommand> command =
        MakeOwnerCommand(owner, m_player, CMD_Upgrade, SCMD_Upgrade, PCMD_Upgrade, false);
    if (command == nullptr || !SetCommandFlagData(*command, upgrade->GetID()))
    {
        return kNotSent;
    }
    // The kind is half of the key under which the queue is searched, so it has to fit the owner. A
    // wrong one finds no item, and the order would go out without a prediction.
    const int32_t kind = owner.GetKind() == OwnerPointer::OP_Entity ? ProductionItem::PITEM_Upgrade
                         : owner.GetKind() == OwnerPointer::OP_Squad
                             ? ProductionItem::PITEM_SquadUpgrade
                             : ProductionItem::PITEM_PlayerUpgrade;
    SendRecorded(std::move(command), ProductionRecord(owner, kind, upgrade));
    return 0;
}

// `kind` goes into the prediction alone; the command itself holds just the blueprint's id.
int32_t CommandProxy::IssueBuildSquad(const Entity& entity, int32_t kind,
                                      const PropertyBagGroup* squadBlueprint)
{
    if (squadBlueprint == nullptr)
    {
        return kNotSent;
    }
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandEntity(CMD_BuildSquad, false, m_player, entity);
    if (command == nullptr || !SetCommandFlagData(*command, squadBlueprint->GetID()))
    {
        return kNotSent;
    }
    SendRecorded(std::move(command),
                 ProductionRecord(ConstOwnerPointer(&entity), kind, squadBlueprint));
    return 0;
}

int32_t CommandProxy::IssueReinforce(const Squad& squad, const PropertyBagGroup* entityBlueprint)
{
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandSquad(SCMD_ReinforceUnit, false, m_player, squad);
    // A null blueprint is allowed here, unlike in the other production orders: the command then
    // carries id 0, and the prediction looks for a reinforcement item without a blueprint.
    const uint32_t id = entityBlueprint != nullptr ? entityBlueprint->GetID() : 0;
    if (command == nullptr || !SetCommandFlagData(*command, id))
    {
        return kNotSent;
    }
    SendRecorded(std::move(command),
                 ProductionRecord(ConstOwnerPointer(&squad), ProductionItem::PITEM_SquadReinforce,
                                  entityBlueprint));
    return 0;
}

// Builds the function that files the prediction once the sequence number is known. It comes back
// empty without a local player or when the owner's queue offers no such item; the command is sent
// all the same and simply does not show in the predicted amounts.
std::function<void(uint16_t)> CommandProxy::ProductionRecord(const ConstOwnerPointer& owner,
                                                             int32_t kind,
                                                             const PropertyBagGroup* blueprint)
{
    if (m_player == nullptr)
    {
        return {};
    }
    const ProductionQueue* queue = GetOwnerProductionQueue(owner);
    if (queue == nullptr ||
        queue->FindProductionItem(static_cast<ProductionItem::Kind>(kind), blueprint) == nullptr)
    {
        const Entity* entity = owner.GetEntity();
        const Squad* squad = owner.GetSquad();
        const PropertyBagGroup* ownerBlueprint =
            entity != nullptr ? entity->GetBlueprint()
                              : (squad != nullptr ? squad->GetBlueprint() : nullptr);
        // A player owner has no blueprint here, so the trace prints "?" for it.
        dbTracef("This pbg shouldn't be trying to reinforce: %s ",
                 ownerBlueprint != nullptr ? ownerBlueprint->GetFilename().c_str() : "?");
        return {};
    }
    // The owner is captured by value, since the caller's reference need not outlive the call. The
    // temporary id is taken when the function runs, so none is used up for an order that is never
    // recorded.
    return [this, owner, kind, blueprint](uint16_t token) {
        m_pending->productions.push_back({token, owner, kind, blueprint, TakeTemporaryItemId()});
    };
}

// Orders the squads that have somebody in their holds to unload; null and empty squads are left
// out. `squad` and `position` narrow the order, and either may be null.
int32_t CommandProxy::IssueUnloadSquads(const std::vector<const Squad*>& squads, const Squad* squad,
                                        const Math::Vector3f* position)
{
    SquadGroupTemp carriers;
    for (const Squad* each : squads)
    {
        if (each != nullptr && IsAnyMemberHoldOccupied(each))
        {
            carriers.push_back(const_cast<Squad*>(each));
        }
    }
    // Nobody is carrying anything, so there is no order to give.
    if (carriers.empty())
    {
        return kNotSent;
    }
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandSquads(SCMD_UnloadSquads, false, m_player, carriers);
    if (command == nullptr || !PackUnloadData(*command, squad, position))
    {
        return kNotSent;
    }
    Send(std::move(command));
    return 0;
}

// The form for a single entity. It does not look whether the hold is occupied, as the squad form
// does.
int32_t CommandProxy::IssueEntityUnloadSquads(const Entity& entity, const Squad* squad,
                                              const Math::Vector3f* position)
{
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandEntity(CMD_UnloadSquads, false, m_player, entity);
    if (command == nullptr || !PackUnloadData(*command, squad, position))
    {
        return kNotSent;
    }
    Send(std::move(command));
    return 0;
}

// The form without a target. Its record keeps the same ability of this owner refused as pending
// until the command is reported done.
int32_t CommandProxy::IssueAbility(const ConstOwnerPointer& owner, const PropertyBagGroup* ability,
                                   bool queue)
{
    if (ability == nullptr)
    {
        return kNotSent;
    }
    std::unique_ptr<WorldCommand> command =
        MakeOwnerCommand(owner, m_player, CMD_Ability, SCMD_Ability, PCMD_Ability, queue);
    if (command == nullptr || !PackCustomData(*command, AbilityIdData{ability->GetID(), false}))
    {
        return kNotSent;
    }
    SendRecorded(std::move(command), AbilityRecord(owner, ability));
    return 0;
}

int32_t CommandProxy::IssueAbilityOnTargets(const ConstOwnerPointer& owner,
                                            const PropertyBagGroup* ability,
                                            const TargetList& targets, bool queue)
{
    return IssueAbilityWithList(owner, ability, targets, nullptr, queue);
}

int32_t CommandProxy::IssueAbilityWithDirections(const ConstOwnerPointer& owner,
                                                 const PropertyBagGroup* ability,
                                                 const TargetList& targets,
                                                 const TargetList& facings, bool queue)
{
    return IssueAbilityWithList(owner, ability, targets, &facings, queue);
}

// Common to the two orders with several targets. `facings` is null for the form without directions
// and otherwise runs parallel to `targets`, one facing point for each target.
int32_t CommandProxy::IssueAbilityWithList(const ConstOwnerPointer& owner,
                                           const PropertyBagGroup* ability,
                                           const TargetList& targets, const TargetList* facings,
                                           bool queue)
{
    if (ability == nullptr)
    {
        return kNotSent;
    }
    std::unique_ptr<WorldCommand> command =
        MakeOwnerCommand(owner, m_player, CMD_Ability, SCMD_Ability, PCMD_Ability, queue);
    if (command == nullptr)
    {
        return kNotSent;
    }
    AbilityTargetListData data;
    data.abilityID = ability->GetID();
    // The list ends at the first unset target: with targets 0 and 2 set and 1 unset, just target 0
    // is sent. The bound is tested first, so the index stays inside the list.
    for (size_t i = 0; i < kMaxTargets && targets[i].IsSet(); ++i)
    {
        data.targets[i] = targets[i];
        if (facings != nullptr && (*facings)[i].IsSet())
        {
            const Math::Vector3f from = targets[i].GetPosition();
            const Math::Vector3f to = (*facings)[i].GetPosition();
            const Math::Vector3f offset = to - from;
            // The facing is a point, and what is sent is the unit direction toward it. A target at
            // (10, 0, 10) with a facing point at (13, 0, 14) gives the offset (3, 0, 4), of length
            // 5, and so (0.6, 0, 0.8). A point on the target itself gives a zero offset, which has
            // no direction and is stored as it is, since normalizing would divide by zero.
            data.directions[i].SetDirection(Math::LengthSq(offset) > 0.0f ? Math::Normalized(offset)
                                                                          : offset);
        }
    }
    // Chosen by whether a list of facings was passed, not by whether one of them is set.
    const CustomDataKind kind = facings != nullptr ? CustomDataKind::AbilityTargetListDirectionsData
                                                   : CustomDataKind::AbilityTargetListData;
    if (!PackCustomData(*command, data, kind))
    {
        return kNotSent;
    }
    SendRecorded(std::move(command), AbilityRecord(owner, ability));
    return 0;
}

// `ability` must not be null, as its id is read at once. The id is kept rather than the pointer,
// because CheckAbility compares ids.
std::function<void(uint16_t)> CommandProxy::AbilityRecord(const ConstOwnerPointer& owner,
                                                          const PropertyBagGroup* ability)
{
    const uint32_t id = ability->GetID();
    return [this, owner, id](uint16_t token) {
        m_pending->abilities.push_back({owner, token, id});
    };
}

// The structure, fence and field orders differ just in the command code and the kind of the data;
// IssueConstruct does the rest for all three.
int32_t CommandProxy::IssueConstructStructure(const PropertyBagGroup* blueprint,
                                              const Math::Vector3f& position,
                                              const Math::Vector3f& facing, const Squad* builder,
                                              uint32_t alternative, bool queue)
{
    return IssueConstruct(PCMD_ConstructStructure, CustomDataKind::StructurePlacementData,
                          blueprint, position, facing, builder, alternative, queue);
}

int32_t CommandProxy::IssueConstructFence(const PropertyBagGroup* blueprint,
                                          const Math::Vector3f& position,
                                          const Math::Vector3f& facing, const Squad* builder,
                                          uint32_t alternative, bool queue)
{
    return IssueConstruct(PCMD_ConstructFence, CustomDataKind::FencePlacementData, blueprint,
                          position, facing, builder, alternative, queue);
}

int32_t CommandProxy::IssueConstructField(const PropertyBagGroup* blueprint,
                                          const Math::Vector3f& position,
                                          const Math::Vector3f& facing, const Squad* builder,
                                          uint32_t alternative, bool queue)
{
    return IssueConstruct(PCMD_ConstructField, CustomDataKind::FieldPlacementData, blueprint,
                          position, facing, builder, alternative, queue);
}

// The command goes from the local player to itself, with the place, the heading and the builder in
// its data. Without a local player nothing is sent.
int32_t CommandProxy::IssueConstruct(uint32_t code, CustomDataKind kind,
                                     const PropertyBagGroup* blueprint,
                                     const Math::Vector3f& position, const Math::Vector3f& facing,
                                     const Squad* builder, uint32_t alternative, bool queue)
{
    if (blueprint == nullptr || m_player == nullptr)
    {
        return kNotSent;
    }
    std::unique_ptr<WorldCommand> command = WorldDoCommandPlayer(code, queue, m_player, *m_player);
    StructurePlacementData data;
    data.blueprintID = blueprint->GetID();
    data.position = position;
    data.heading = facing;
    // The builder is a squad or an entity. When a squad is given, `alternative` is ignored;
    // otherwise it is read as the saved id of an entity.
    if (builder != nullptr)
    {
        data.squad = ConstSquadPointer(builder);
    }
    else
    {
        data.entity = ConstEntityPointer::FromSavedID(alternative);
    }
    if (command == nullptr || !PackCustomData(*command, data, kind))
    {
        return kNotSent;
    }
    // Cost and population for one building, worked out before sending and kept, so that later
    // queries take off the same amount until the command is done. The token is 0 for now and is
    // filled in when the record is filed.
    const CommandProxyPending::Construction construction{
        blueprint, 0, GetEntityBlueprintTotalCost(*blueprint, 1, m_player),
        GetEntityBlueprintPopulation(*blueprint, 1)};
    SendRecorded(std::move(command),
                 [this, construction](uint16_t token)
                 {
                     m_pending->constructions.push_back(construction);
                     m_pending->constructions.back().token = token;
                 });
    return 0;
}

// Common to the three cancel orders. The item's id travels as the command's flags.
int32_t CommandProxy::SendCancellation(std::unique_ptr<WorldCommand> command,
                                       const ConstOwnerPointer& owner, int32_t itemId)
{
    if (command == nullptr || !SetCommandFlagData(*command, static_cast<uint32_t>(itemId)))
    {
        return kNotSent;
    }
    // Looked up and copied before sending, because a command that runs at once may already have
    // taken the entry out of the queue. When the id is not found, the copy stays empty and the
    // predictions refund nothing for it.
    ProductionQueueEntry item;
    if (const ProductionQueue* queue = GetOwnerProductionQueue(owner))
    {
        for (const ProductionQueueEntry& entry : queue->GetQueued())
        {
            if (entry.itemId == itemId)
            {
                item = entry;
                break;
            }
        }
    }
    SendRecorded(std::move(command),
                 [this, owner, item](uint16_t token) {
                     m_pending->cancellations.push_back({token, owner, item});
                 });
    return 0;
}

// `player` is the issuer, while the command's receiver and the queue that is searched are the
// local player's.
int32_t CommandProxy::IssueCancelPlayerProduction(const Player& player, int32_t itemId)
{
    // Negative ids belong to predicted items that no real queue knows yet.
    if (itemId < 0 || m_player == nullptr)
    {
        return kNotSent;
    }
    return SendCancellation(WorldDoCommandPlayer(PCMD_CancelProduction, false, &player, *m_player),
                            ConstOwnerPointer(m_player), itemId);
}

int32_t CommandProxy::IssueCancelEntityProduction(const Entity& entity, int32_t itemId)
{
    if (itemId < 0)
    {
        return kNotSent;
    }
    return SendCancellation(WorldDoCommandEntity(CMD_CancelProduction, false, m_player, entity),
                            ConstOwnerPointer(&entity), itemId);
}

int32_t CommandProxy::IssueCancelSquadProduction(const Squad& squad, int32_t itemId)
{
    if (itemId < 0)
    {
        return kNotSent;
    }
    return SendCancellation(WorldDoCommandSquad(SCMD_CancelProduction, false, m_player, squad),
                            ConstOwnerPointer(&squad), itemId);
}

// Works for player owners alone; an entity or squad owner gives -1. The owner itself issues the
// command, which need not be the local player.
int32_t CommandProxy::IssueUpgradeRemove(const ConstOwnerPointer& owner,
                                         const PropertyBagGroup* upgrade)
{
    const Player* player = owner.GetKind() == OwnerPointer::OP_Player ? owner.GetPlayer() : nullptr;
    if (player == nullptr || upgrade == nullptr)
    {
        return -1;
    }
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandPlayer(PCMD_UpgradeRemove, false, player, *player);
    if (command == nullptr || !SetCommandFlagData(*command, upgrade->GetID()))
    {
        return -1;
    }
    return Send(std::move(command));
}

int32_t CommandProxy::IssueRallyPoint(const Entity& entity, const Target& target)
{
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandEntity(CMD_RallyPoint, false, m_player, entity);
    if (command == nullptr || !SetCommandSingleTargetData(*command, target))
    {
        return kNotSent;
    }
    Send(std::move(command));
    return 0;
}

int32_t CommandProxy::IssueChooseResource(const Entity& entity, uint32_t value)
{
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandEntity(CMD_ChooseResource, false, m_player, entity);
    if (command == nullptr || !SetCommandFlagData(*command, value))
    {
        return -1;
    }
    return Send(std::move(command));
}

namespace
{
// The receivers of a command, the null ones left out.
template <class Group, class Member>
Group GroupOf(const std::vector<const Member*>& members)
{
    Group group;
    for (const Member* member : members)
    {
        if (member != nullptr)
        {
            group.push_back(const_cast<Member*>(member));
        }
    }
    return group;
}

EntityGroupTemp EntityGroupOf(const std::vector<const Entity*>& entities)
{
    return GroupOf<EntityGroupTemp>(entities);
}

SquadGroupTemp SquadGroupOf(const std::vector<const Squad*>& squads)
{
    return GroupOf<SquadGroupTemp>(squads);
}

// The squads of the entities (each once, in first-member order) and the entities without one;
// false when the player does not control one of them.
bool SplitControlledSelection(const std::vector<const Entity*>& entities, const Player* player,
                              std::vector<const Squad*>& squads, std::vector<const Entity*>& loose)
{
    // The player's control over a squad is checked once, at its first member, while entities
    // without a squad are checked one by one. For members A1, B1, A2 and a squadless C the result
    // is squads A, B and loose C. Without a world no squad can be found, so each entity counts as
    // loose.
    for (const Entity* entity : entities)
    {
        if (entity == nullptr)
        {
            continue;
        }
        const Squad* squad = g_World != nullptr && entity->GetSquadID() != Squad::InvalidID
                                 ? g_World->GetSquadFromID(entity->GetSquadID())
                                 : nullptr;
        if (squad == nullptr)
        {
            if (!CanPlayerControlEntity(player, entity))
            {
                // The lists may be partly filled by now. The callers give up the whole order on
                // false and do not read them.
                return false;
            }
            loose.push_back(entity);
        }
        else if (std::find(squads.begin(), squads.end(), squad) == squads.end())
        {
            if (!CanPlayerControlSquad(player, squad))
            {
                return false;
            }
            squads.push_back(squad);
        }
    }
    return true;
}

// The direction as a unit vector. A zero vector has none and is passed on as it is, which avoids a
// division by zero.
Target DirectionTarget(const Math::Vector3f& direction)
{
    Target target;
    target.SetDirection(Math::LengthSq(direction) > 0.0f ? Math::Normalized(direction) : direction);
    return target;
}
}  // namespace

int32_t CommandProxy::IssueDestroySquads(const std::vector<const Squad*>& squads)
{
    // A null command needs no test here: SendRecorded answers it with -1.
    return Send(WorldDoCommandSquads(SCMD_Destroy, false, m_player, SquadGroupOf(squads)));
}

int32_t CommandProxy::IssueDestroyEntities(const std::vector<const Entity*>& entities)
{
    return Send(WorldDoCommandEntities(CMD_Destroy, false, m_player, EntityGroupOf(entities)));
}

int32_t CommandProxy::IssueAttackStop(const std::vector<const Entity*>& entities)
{
    return Send(WorldDoCommandEntities(CMD_AttackStop, false, m_player, EntityGroupOf(entities)));
}

// The facing is sent just as it was given, without being normalized.
int32_t CommandProxy::IssueLoad(const std::vector<const Squad*>& squads, const Entity& holdEntity,
                                const Math::Vector3f& facing)
{
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandSquads(SCMD_Load, false, m_player, SquadGroupOf(squads));
    LoadData data;
    data.target.SetEntity(holdEntity);
    data.facing = facing;
    if (command == nullptr || !PackCustomData(*command, data))
    {
        return kNotSent;
    }
    Send(std::move(command));
    return 0;
}

int32_t CommandProxy::IssueAbilityOnTarget(const ConstOwnerPointer& owner,
                                           const PropertyBagGroup* ability, const Target& target,
                                           bool queue)
{
    if (ability == nullptr)
    {
        return kNotSent;
    }
    std::unique_ptr<WorldCommand> command =
        MakeOwnerCommand(owner, m_player, CMD_Ability, SCMD_Ability, PCMD_Ability, queue);
    AbilityCommandData data;
    data.abilityID = ability->GetID();
    data.target = target;
    // The kind is named because the same structure also travels with a direction, as
    // IssueAbilityWithFacing sends it.
    if (command == nullptr || !PackCustomData(*command, data, CustomDataKind::AbilityCommandData))
    {
        return kNotSent;
    }
    SendRecorded(std::move(command), AbilityRecord(owner, ability));
    return 0;
}

int32_t CommandProxy::IssueAbilityWithFacing(const ConstOwnerPointer& owner,
                                             const PropertyBagGroup* ability, const Target& target,
                                             const Math::Vector3f& point, bool queue)
{
    if (ability == nullptr)
    {
        return kNotSent;
    }
    std::unique_ptr<WorldCommand> command =
        MakeOwnerCommand(owner, m_player, CMD_Ability, SCMD_Ability, PCMD_Ability, queue);
    AbilityCommandData data;
    data.abilityID = ability->GetID();
    data.target = target;
    // From the target toward the given point. A target at (0, 0, 0) and a point at (0, 0, 5) give
    // (0, 0, 1).
    data.direction = DirectionTarget(point - target.GetPosition());
    if (command == nullptr ||
        !PackCustomData(*command, data, CustomDataKind::AbilityCommandDirectionData))
    {
        return kNotSent;
    }
    SendRecorded(std::move(command), AbilityRecord(owner, ability));
    return 0;
}

// Takes a squad or a player as owner; for an entity no command is built and the result is -1.
int32_t CommandProxy::IssueSlotItemRemove(const ConstOwnerPointer& owner,
                                          const PropertyBagGroup* item)
{
    if (item == nullptr)
    {
        return -1;
    }
    std::unique_ptr<WorldCommand> command;
    if (const Squad* squad = owner.GetSquad())
    {
        // The squad's own player sends the order, not the local player. Without a world the sender
        // is null.
        const Player* sender =
            g_World != nullptr ? g_World->GetPlayerFromID(squad->GetOwnerID()) : nullptr;
        command = WorldDoCommandSquad(SCMD_SlotItemRemove, false, sender, *squad);
    }
    else if (const Player* player =
                 owner.GetKind() == OwnerPointer::OP_Player ? owner.GetPlayer() : nullptr)
    {
        command = WorldDoCommandPlayer(PCMD_SlotItemRemove, false, player, *player);
    }
    if (command == nullptr || !SetCommandFlagData(*command, item->GetID()))
    {
        return -1;
    }
    return Send(std::move(command));
}

// Names no item: the command carries no data, and the local player issues it.
int32_t CommandProxy::IssueSquadSlotItemRemove(const Squad& squad)
{
    return Send(WorldDoCommandSquad(SCMD_SlotItemRemove, false, m_player, squad));
}

namespace
{
// The first entity and its owner, who sends its direct-control orders.
const Entity* FirstEntity(const std::vector<const Entity*>& entities, const Player*& owner)
{
    // Looks at the front of the list and no further, so a null there gives no entity even when
    // others follow. `owner` is set in each case, to null when there is no entity or no world.
    const Entity* first = entities.empty() ? nullptr : entities.front();
    owner = first != nullptr && g_World != nullptr ? g_World->GetPlayerFromID(first->GetOwnerID())
                                                   : nullptr;
    return first;
}
}  // namespace

// The command goes to the first entity of the list; the others take no part in it.
int32_t CommandProxy::IssueDirectControlAim(const std::vector<const Entity*>& entities,
                                            const Target& point, const Target& entity, bool queue)
{
    const Player* owner = nullptr;
    const Entity* first = FirstEntity(entities, owner);
    if (first == nullptr)
    {
        return kNotSent;
    }
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandEntity(CMD_DirectControlAim, queue, owner, *first);
    if (command == nullptr || !PackCustomData(*command, DirectControlAimData{point, entity}))
    {
        return kNotSent;
    }
    Send(std::move(command));
    return 0;
}

int32_t CommandProxy::IssueDirectControlShoot(const std::vector<const Entity*>& entities,
                                              bool value, bool queue)
{
    const Player* owner = nullptr;
    const Entity* first = FirstEntity(entities, owner);
    if (first == nullptr)
    {
        return kNotSent;
    }
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandEntity(CMD_DirectControlShoot, queue, owner, *first);
    if (command == nullptr || !PackCustomData(*command, BoolData{value}))
    {
        return kNotSent;
    }
    Send(std::move(command));
    return 0;
}

// Sends a command that somebody else has built. It returns 0 when the command was split, in which
// case the command itself is not sent, and otherwise what Send returns.
int32_t CommandProxy::SendPrepared(std::unique_ptr<WorldCommand> command)
{
    if (command == nullptr)
    {
        return -1;
    }
    // The flag is true for a command with two targets. It is the same choice as in the other
    // callers: IssueMove passes true for its position and facing, the default action false for its
    // single target.
    if (SplitSquadCommand(*command, command->GetCustomDataKind() == CustomDataKind::DualTargetData,
                          *this))
    {
        return 0;
    }
    return Send(std::move(command));
}

// Sorts the selection into squads and loose entities and refuses the whole order when the player
// does not control one of them. Squads and loose entities need separate commands, as their codes
// and receivers belong to different families.
int32_t CommandProxy::IssueMove(const std::vector<const Entity*>& entities,
                                const Math::Vector3f& destination, const Math::Vector3f& facing,
                                const Player* player, bool facingOnly, bool queue)
{
    std::vector<const Squad*> squads;
    std::vector<const Entity*> loose;
    if (!SplitControlledSelection(entities, player, squads, loose))
    {
        return kNotSent;
    }
    if (!squads.empty())
    {
        std::unique_ptr<WorldCommand> command =
            WorldDoCommandSquads(SCMD_Move, queue, player, SquadGroupOf(squads));
        if (command != nullptr)
        {
            Target where;
            where.SetPosition(destination);
            // Turning on the spot sends the facing as the only target; a move sends the position
            // first and the facing second.
            const bool packed =
                facingOnly ? SetCommandSingleTargetData(*command, DirectionTarget(facing))
                           : PackCommandDualTarget(*command, where, DirectionTarget(facing));
            if (packed)
            {
                if (!facingOnly && SplitSquadCommand(*command, true, *this))
                {
                    return 0;  // the squads' slots are the whole move
                }
                Send(std::move(command));
            }
        }
    }
    if (!loose.empty())
    {
        std::unique_ptr<WorldCommand> command =
            WorldDoCommandEntities(CMD_Move, queue, player, EntityGroupOf(loose));
        Target where;
        where.SetPosition(destination);
        if (command != nullptr && SetCommandSingleTargetData(*command, where))
        {
            Send(std::move(command));
        }
    }
    return 0;
}

// Asks the mod's prioritizer first. Its 0 means that it has no answer, and the controller's own
// default command is used instead. `unlogged` lives to the end of the function and so spans both
// questions.
uint32_t GetSquadDefaultCommand(const ControllerBase& controller, const Entity* target,
                                const Math::Vector3f& position)
{
    const ScopedControlLogDisabler unlogged;
    const uint32_t code =
        ModSquadCommandPrioritizer::Instance().GetDefaultCommand(controller, target, position);
    return code != 0 ? code : controller.DefaultCommand(target, position);
}

// The same two steps as for a squad, with the prioritizer for entities.
uint32_t GetEntityDefaultCommand(const ControllerBase& controller, const Entity* target,
                                 const Math::Vector3f& position)
{
    const ScopedControlLogDisabler unlogged;
    const uint32_t code =
        ModCommandPrioritizer::Instance().GetDefaultCommand(controller, target, position);
    return code != 0 ? code : controller.DefaultCommand(target, position);
}

// Handles a click whose meaning depends on the target. Squads are ordered first, grouped by what
// each of them would do. The loose entities then share one command, and if none of them has an
// answer, the squads held inside them are asked, for an attack only.
int32_t CommandProxy::IssueDefaultAction(const std::vector<const Entity*>& entities,
                                         const Target& target, const Player* player, bool queue)
{
    std::vector<const Squad*> squads;
    std::vector<const Entity*> loose;
    if (!SplitControlledSelection(entities, player, squads, loose))
    {
        return kNotSent;
    }
    IssueSquadDefaultAction(squads, target, player, queue, 0);
    if (loose.empty())
    {
        return 0;
    }
    const Entity* targetEntity = target.GetEntity();
    const Math::Vector3f position = target.GetPosition();
    uint32_t code = 0;
    // The first entity with an answer decides for the whole loose group, so the order of the
    // selection matters when the answers differ.
    for (const Entity* entity : loose)
    {
        if (entity->GetController() != nullptr)
        {
            code = GetEntityDefaultCommand(*entity->GetController(), targetEntity, position);
            if (code != 0)
            {
                break;
            }
        }
    }
    if (code != 0)
    {
        // The code that was found is sent itself, unlike the squads' default action, which goes
        // out as CMD_DefaultAction.
        std::unique_ptr<WorldCommand> command =
            WorldDoCommandEntities(code, queue, player, EntityGroupOf(loose));
        if (command != nullptr && SetCommandSingleTargetData(*command, target))
        {
            Send(std::move(command));
        }
        return 0;
    }
    // The squads inside the loose entities, each listed once even if several holds name it.
    std::vector<const Squad*> held;
    for (const Entity* entity : loose)
    {
        const HoldExt* hold = GetEntityHoldExt(entity);
        if (hold == nullptr || g_World == nullptr)
        {
            continue;
        }
        for (uint32_t id : hold->GetHeldSquadIDs())
        {
            const Squad* squad = g_World->GetSquadFromID(id);
            if (squad != nullptr && std::find(held.begin(), held.end(), squad) == held.end())
            {
                held.push_back(squad);
            }
        }
    }
    // The forced code lets through just the groups whose own default is to attack; held squads
    // with another default get no order.
    IssueSquadDefaultAction(held, target, player, queue, SCMD_Attack);
    return 0;
}

// Asks each squad for its default command and sends one command per distinct answer. With the
// codes 5, 7, 5 the first pass takes squads 0 and 2 and the second takes squad 1. A `forcedCode`
// other than 0 drops the groups with a different answer.
void CommandProxy::IssueSquadDefaultAction(const std::vector<const Squad*>& squads,
                                           const Target& target, const Player* player, bool queue,
                                           uint32_t forcedCode)
{
    // Marks a squad that has been dealt with. Squads without a controller get it from the start
    // and so never join a group.
    constexpr uint32_t kGrouped = 77;
    const Entity* targetEntity = target.GetEntity();
    if (const Squad* targetSquad = target.GetSquad(); targetSquad != nullptr && g_World != nullptr)
    {
        // A squad as target is replaced by its first member the player can see, and without a
        // player by the first that exists. If no member qualifies, the target entity stays null
        // and just the position is left to decide by.
        targetEntity = nullptr;
        for (uint32_t id : targetSquad->GetMemberIDs())
        {
            const Entity* member = g_World->GetEntityFromID(id);
            if (member != nullptr &&
                (player == nullptr || IsEntityVisibleToPlayer(player, member, true, false)))
            {
                targetEntity = member;
                break;
            }
        }
    }
    const Math::Vector3f position = target.GetPosition();
    std::vector<uint32_t> codes;
    codes.reserve(16);
    for (const Squad* squad : squads)
    {
        codes.push_back(
            squad->GetController() != nullptr
                ? GetSquadDefaultCommand(*squad->GetController(), targetEntity, position)
                : kGrouped);
    }
    const ModPlayer* modPlayer = AsModPlayer(player);
    while (true)
    {
        const auto first = std::find_if(codes.begin(), codes.end(),
                                        [](uint32_t code) { return code != kGrouped; });
        if (first == codes.end() || *first == 0)
        {
            return;
        }
        const uint32_t code = *first;
        // The squads are marked while they are gathered, before the tests below can skip the
        // group. Without that a skipped group would be found again on the next pass and the loop
        // would not end.
        SquadGroupTemp group;
        for (size_t i = 0; i < squads.size(); ++i)
        {
            if (codes[i] == code)
            {
                group.push_back(const_cast<Squad*>(squads[i]));
                codes[i] = kGrouped;
            }
        }
        if (forcedCode != 0 && code != forcedCode)
        {
            continue;
        }
        // Codes from 100 upward are not looked up, and without a ModPlayer there is nothing to
        // ask. An availability of 0 or 2 drops this group, and the loop goes on with the next one.
        if (code < 100 && modPlayer != nullptr)
        {
            const int32_t availability =
                modPlayer->GetCommandAvailability(static_cast<int32_t>(code));
            if (availability == 0 || availability == 2)
            {
                continue;
            }
        }
        // The default action travels as code 0 whatever the squads make of it.
        std::unique_ptr<WorldCommand> command =
            WorldDoCommandSquads(CMD_DefaultAction, queue, player, group);
        if (command == nullptr || !SetCommandSingleTargetData(*command, target))
        {
            continue;
        }
        // The hook gets the real code, which can no longer be read from the command.
        OnDefaultAction(code, group.size());
        if (!SplitSquadCommand(*command, false, *this))
        {
            Send(std::move(command));
        }
    }
}

bool CommandProxy::CanUsePlayerAbility(const ConstOwnerPointer& owner,
                                       const PropertyBagGroup* ability,
                                       UseReasonList& reasons) const
{
    return ValidateAbility(owner, ability, reasons);
}

// The common check behind the Validate functions. Reasons are appended to the caller's list, and
// success means that the list did not grow, so a list that already holds entries can be passed in.
// `targets` is null when the targets are not to be judged; otherwise it must point to at least
// one.
bool CommandProxy::CheckAbility(const ConstOwnerPointer& owner, const PropertyBagGroup* ability,
                                const Target* targets, UseReasonList& reasons) const
{
    const size_t before = reasons.size();
    if (ability == nullptr)
    {
        reasons.push_back(AR_NotACaster);
        return false;
    }
    const uint32_t id = ability->GetID();
    bool pending = false;
    {
        // Held for the search alone; the simulation's own check below runs without it.
        std::lock_guard<Plat::RecursiveMutex> lock(m_pending->mutex);
        pending = std::any_of(m_pending->abilities.begin(), m_pending->abilities.end(),
                              [&owner, id](const CommandProxyPending::Ability& each)
                              { return each.owner == owner && each.abilityId == id; });
    }
    if (pending)
    {
        // An order in flight stands in for the simulation's check, so that check adds no reasons
        // of its own here.
        reasons.push_back(kAbilityOrderPending);
    }
    else
    {
        const OwnerWithPlayer payer{owner, owner.GetOwningPlayer()};
        CanUseAbility(payer, ability, targets, true, false, false, reasons);
    }
    if (targets != nullptr)
    {
        // Just the first target is judged by its kind; it has to be a place or an object, not a
        // bare direction or a player.
        const Target::Kind kind = targets[0].GetKind();
        if (kind == Target::TK_None || kind == Target::TK_Direction || kind == Target::TK_Player)
        {
            reasons.push_back(kAbilityTargetRefused);
        }
    }
    return reasons.size() == before;
}

bool CommandProxy::ValidateAbility(const ConstOwnerPointer& owner, const PropertyBagGroup* ability,
                                   UseReasonList& reasons) const
{
    return CheckAbility(owner, ability, nullptr, reasons);
}

bool CommandProxy::ValidateAbilityTargets(const ConstOwnerPointer& owner,
                                          const PropertyBagGroup* ability,
                                          const TargetList& targets, UseReasonList& reasons) const
{
    return CheckAbility(owner, ability, targets.data(), reasons);
}

bool CommandProxy::ValidateAbilityTarget(const ConstOwnerPointer& owner,
                                         const PropertyBagGroup* ability, const Target& target,
                                         UseReasonList& reasons) const
{
    // The target goes into the first slot and the others stay unset, so a single target takes the
    // same path as a list.
    TargetList targets;
    targets[0] = target;
    return ValidateAbilityTargets(owner, ability, targets, reasons);
}

// A milder test than ValidateAbility, as some reasons against the ability are accepted. The local
// player has to be a ModPlayer, and neither the command nor the ability may have availability 0.
bool CommandProxy::IsAbilityUsable(const ConstOwnerPointer& owner,
                                   const PropertyBagGroup* ability) const
{
    const ModPlayer* player = AsModPlayer(m_player);
    if (player == nullptr || ability == nullptr)
    {
        return false;
    }
    const int32_t code = owner.GetKind() == OwnerPointer::OP_Entity  ? CMD_Ability
                         : owner.GetKind() == OwnerPointer::OP_Squad ? SCMD_Ability
                                                                     : PCMD_Ability;
    if (player->GetCommandAvailability(code) == 0 || player->GetBlueprintAvailability(ability) == 0)
    {
        return false;
    }
    UseReasonList reasons;
    // The return value is left aside because the reasons themselves are judged. Reasons 5 and 7
    // together still count as usable, whereas 5 and 2 do not, so an ability whose order is in
    // flight is not usable.
    ValidateAbility(owner, ability, reasons);
    return std::all_of(reasons.begin(), reasons.end(),
                       [](int32_t reason) { return reason == 0 || (reason >= 4 && reason <= 8); });
}

// The reasons 0, 11 and 14 rule the item out; others are ignored here, and the item's own
// requirements decide.
bool CommandProxy::CanProduceItem(const ConstOwnerPointer& owner, const ProductionItem& item) const
{
    // Needed because CanProduce returns false without giving a reason when there is no queue, and
    // an empty list would pass the test below.
    if (GetOwnerProductionQueue(owner) == nullptr)
    {
        return false;  // no queue: nothing to order, whatever the item's requirements say
    }
    ProductionReasonList reasons;
    CanProduce(owner, item.GetKind(), item.GetBlueprint(), reasons);
    if (std::any_of(reasons.begin(), reasons.end(),
                    [](int32_t reason) { return reason == 0 || reason == 11 || reason == 14; }))
    {
        return false;
    }
    return item.CheckRequirements(ProductionOwner::Of(owner), 2);
}

float CommandProxy::GetAbilityRecharge(const ConstOwnerPointer& owner,
                                       const PropertyBagGroup* ability) const
{
    const AbilityContainer* container =
        ability != nullptr ? GetCasterAbilityContainer(owner, *ability) : nullptr;
    const Ability* instance = container != nullptr ? container->FindAbility(ability) : nullptr;
    return instance != nullptr ? instance->GetRechargeProgress() : 0.0f;
}

float CommandProxy::GetLimitBreakFraction(const ConstOwnerPointer& owner,
                                          const PropertyBagGroup* ability) const
{
    const AbilityBag* bag = ability != nullptr ? RequireAbilityBag(*ability) : nullptr;
    const SquadAbilityExt* extension = FindSquadAbilityExt(owner.GetSquad());
    // Written as a negated comparison so that a cost of zero, below zero or not a number ends
    // here, before the division.
    if (bag == nullptr || extension == nullptr || !(bag->limitBreakPointsCost > 0.0f))
    {
        return 0.0f;
    }
    // 30 points against a cost of 40 give 0.75; 50 points give 1.25, which is clamped to 1.
    return std::clamp(extension->GetLimitBreakPoints() / bag->limitBreakPointsCost, 0.0f, 1.0f);
}

// Asks the simulation first and then adds what it cannot know yet: the orders still in flight.
// Reasons are appended, and success means none were added. Without a queue the result is false and
// the list is unchanged.
bool CommandProxy::CanProduce(const ConstOwnerPointer& owner, int32_t kind,
                              const PropertyBagGroup* blueprint,
                              ProductionReasonList& reasons) const
{
    const ProductionQueue* queue = GetOwnerProductionQueue(owner);
    if (queue == nullptr)
    {
        return false;
    }
    const size_t before = reasons.size();
    const auto itemKind = static_cast<ProductionItem::Kind>(kind);
    queue->CheckEnqueue(itemKind, blueprint, m_player, reasons);
    const ProductionItem* item = queue->FindProductionItem(itemKind, blueprint);
    // The pending orders are looked at just when the simulation had no objection.
    if (item != nullptr && reasons.size() == before)
    {
        const ProductionOwner producer = queue->GetControllingContext(m_player);
        // What was sent and not yet queued counts as queued and as spent.
        size_t queued = queue->GetQueued().size();
        std::unique_lock<Plat::RecursiveMutex> lock(m_pending->mutex);
        for (const CommandProxyPending::Production& production : m_pending->productions)
        {
            queued += production.owner == owner ? 1 : 0;
        }
        for (const CommandProxyPending::Cancellation& cancellation : m_pending->cancellations)
        {
            // A cancellation counts only if its item was found when it was sent. The test for a
            // count above 0 keeps the unsigned number from wrapping. With 3 items queued, 2 sent
            // and 1 cancelled the result is 4.
            queued -= cancellation.owner == owner && cancellation.item.item != nullptr && queued > 0
                          ? 1
                          : 0;
        }
        // The count is finished, and GetPredictedResources below takes the lock itself.
        lock.unlock();
        // An item without build time is not refused because of a full queue.
        if (item->GetBuildTime(producer) > 0 && queued >= ProductionQueue::kMaxQueued)
        {
            reasons.push_back(PR_QueueFull);
        }
        const ResourceAmount cost = item->GetCost(producer);
        // The result is the index of the first resource that falls short, or kKinds when the cost
        // is covered.
        const size_t shortfall = ResourceAmount::FirstShortfall(cost, GetPredictedResources());
        if (shortfall < ResourceAmount::kKinds)
        {
            reasons.push_back(PR_CannotAfford);
            // The reasons follow the order of the resources: index 0 gives PR_NeedRequisition
            // itself, index 2 the reason two above it. The two orders have to stay in step.
            reasons.push_back(PR_NeedRequisition + static_cast<int32_t>(shortfall));
        }
    }
    return reasons.size() == before;
}

// The player's resources less what the pending productions and constructions cost, plus what the
// pending cancellations give back. With 500 of one resource, a production of 200, a cancelled item
// of 100 and a building of 150 the prediction is 250. It is empty when the local player is no
// ModPlayer.
ResourceAmount CommandProxy::GetPredictedResources() const
{
    const ModPlayer* player = AsModPlayer(m_player);
    if (player == nullptr)
    {
        return {};
    }
    ResourceAmount predicted = player->GetResources();
    // The popcap part starts from the player's maximum personnel, replacing what GetResources put
    // there.
    predicted.popcap = static_cast<float>(player->GetMaxPopulation().personnel);
    std::lock_guard<Plat::RecursiveMutex> lock(m_pending->mutex);
    for (const CommandProxyPending::Production& production : m_pending->productions)
    {
        if (const ProductionItem* item = FindPendingItem(production))
        {
            predicted -= item->GetCost(ProductionOwner::Of(production.owner));
        }
    }
    for (const CommandProxyPending::Cancellation& cancellation : m_pending->cancellations)
    {
        // The entry was copied when the order was sent, so the owner's queue is checked once more
        // before the copy's item is used.
        if (cancellation.item.item != nullptr && IsOwnerAlive(cancellation.owner))
        {
            predicted += cancellation.item.item->GetCost(ProductionOwner::Of(cancellation.owner));
        }
    }
    for (const CommandProxyPending::Construction& construction : m_pending->constructions)
    {
        predicted -= construction.cost;
    }
    return predicted;
}

// Works like the predicted resources with the signs turned round, as this is population in use:
// productions and constructions raise it, cancellations lower it. With 40 personnel in use, 6
// ordered and 4 cancelled the prediction is 42.
PopulationPair CommandProxy::GetPredictedPopulation() const
{
    const ModPlayer* player = AsModPlayer(m_player);
    if (player == nullptr)
    {
        return {};
    }
    PopulationPair predicted = player->GetCurrentPopulation();
    const auto add = [&predicted](const PopulationPair& population, int32_t sign = 1)
    {
        predicted.personnel += sign * population.personnel;
        predicted.vehicle += sign * population.vehicle;
    };
    std::lock_guard<Plat::RecursiveMutex> lock(m_pending->mutex);
    for (const CommandProxyPending::Production& production : m_pending->productions)
    {
        if (const ProductionItem* item = FindPendingItem(production))
        {
            add(item->GetPopulationCost(ProductionOwner::Of(production.owner)));
        }
    }
    for (const CommandProxyPending::Cancellation& cancellation : m_pending->cancellations)
    {
        if (cancellation.item.item != nullptr && IsOwnerAlive(cancellation.owner))
        {
            add(cancellation.item.item->GetPopulationCost(ProductionOwner::Of(cancellation.owner)),
                -1);
        }
    }
    for (const CommandProxyPending::Construction& construction : m_pending->constructions)
    {
        add(construction.population);
    }
    return predicted;
}

// Lists the real entries that are not being cancelled, followed by the pending productions in the
// order they were sent. The entries are appended, so the caller passes an empty list to get just
// this owner's queue. An owner without a queue can still show pending productions.
void CommandProxy::GetPredictedProductionQueue(const ConstOwnerPointer& owner,
                                               PredictedQueue& items) const
{
    const ProductionQueue* queue = GetOwnerProductionQueue(owner);
    std::lock_guard<Plat::RecursiveMutex> lock(m_pending->mutex);
    if (queue != nullptr)
    {
        for (const ProductionQueueEntry& entry : queue->GetQueued())
        {
            const bool cancelled = std::any_of(
                m_pending->cancellations.begin(), m_pending->cancellations.end(),
                [&owner, &entry](const CommandProxyPending::Cancellation& cancellation) {
                    return cancellation.owner == owner && cancellation.item.itemId == entry.itemId;
                });
            if (!cancelled)
            {
                items.push_back(entry);
            }
        }
    }
    for (const CommandProxyPending::Production& production : m_pending->productions)
    {
        if (production.owner != owner)
        {
            continue;
        }
        ProductionQueueEntry entry;
        // May be null when the queue no longer offers the item; the entry is listed even so, and
        // readers have to test it.
        entry.item = FindPendingItem(production);
        entry.itemId = production.itemId;
        entry.owner = ProductionOwner::Of(owner);
        items.push_back(entry);
    }
}

const PropertyBagGroup* CommandProxy::GetCurrentProductionBlueprint(
    const ConstOwnerPointer& owner) const
{
    ProductionQueueEntry first;
    return GetFirstPredictedProductionItem(owner, first) && first.item != nullptr
               ? first.item->GetBlueprint()
               : nullptr;
}

// `item` is written in both cases: an empty queue resets it to a default entry.
bool CommandProxy::GetFirstPredictedProductionItem(const ConstOwnerPointer& owner,
                                                   ProductionQueueEntry& item) const
{
    PredictedQueue items;
    GetPredictedProductionQueue(owner, items);
    item = items.empty() ? ProductionQueueEntry{} : items.front();
    return !items.empty();
}

// Finds predicted items by their negative ids as well as real ones. `item` is left alone when
// nothing matches.
bool CommandProxy::FindPredictedProductionItem(int32_t itemId, const ConstOwnerPointer& owner,
                                               ProductionQueueEntry& item) const
{
    PredictedQueue items;
    GetPredictedProductionQueue(owner, items);
    for (const ProductionQueueEntry& entry : items)
    {
        if (entry.itemId == itemId)
        {
            item = entry;
            return true;
        }
    }
    return false;
}

namespace
{
// One row says what to tell the player for one reason. Reasons without a row change nothing in the
// report.
struct FailureRow
{
    int32_t reason;
    uint32_t message;  // 0: the race resource's name
    int32_t category;  // -1: unchanged
};
constexpr FailureRow kProductionFailures[] = {
    {4, 9109821, 0}, {5, 9109822, 1}, {7, 0, 3}, {8, 9109824, 2}, {10, 43005, -1},
};
constexpr FailureRow kAbilityFailures[] = {
    {3, 9110145, -1}, {5, 9109821, 0},   {6, 9109822, 1},   {7, 9109824, 2},   {8, 0, 3},
    {9, 9109823, -1}, {10, 9110571, -1}, {13, 9110146, -1}, {14, 9110146, -1}, {17, 9109824, 2},
};

// Goes through the reasons in order, and each one that has a row overwrites the message, so the
// last match wins. For the production reasons 4 and then 10 the message is 43005, while the
// category stays 0 from reason 4, because the row of 10 has -1. Reason 7 has message 0 and so asks
// for the name of the race's resource.
template <size_t N, typename List>
CommandProxy::FailureReport ChooseFailure(const FailureRow (&rows)[N], const List& reasons)
{
    CommandProxy::FailureReport report;
    for (const int32_t reason : reasons)
    {
        for (const FailureRow& row : rows)
        {
            if (row.reason == reason)
            {
                report.message = row.message;
                report.raceResourceName = row.message == 0;
                report.category = row.category >= 0 ? row.category : report.category;
            }
        }
    }
    return report;
}
}  // namespace

CommandProxy::FailureReport CommandProxy::ReportProductionFailure(
    const ConstOwnerPointer& owner, const ProductionReasonList& reasons)
{
    const FailureReport report = ChooseFailure(kProductionFailures, reasons);
    // Sent even if no reason had a row; the event then carries the report's default category.
    SendFailureEvent(owner, report.category);
    return report;
}

CommandProxy::FailureReport CommandProxy::ReportAbilityFailure(const ConstOwnerPointer& owner,
                                                               const UseReasonList& reasons)
{
    const FailureReport report = ChooseFailure(kAbilityFailures, reasons);
    SendFailureEvent(owner, report.category);
    return report;
}

// Passes the failure to the speech manager and does nothing when there is none.
void CommandProxy::SendFailureEvent(const ConstOwnerPointer& owner, int32_t category)
{
    if (m_speech == nullptr)
    {
        return;
    }
    QueuedGameEvent event;
    event.code = 118;
    const Player* player = owner.GetOwningPlayer();
    // An owner that belongs to no player is reported with the invalid id.
    event.playerID = player != nullptr ? player->GetID() : Player::InvalidID;
    event.kind = category;
    m_speech->OnUIGameEvent(event);
}

// Reads the real queue, not the predicted one, so an order still in flight has progress 0. If the
// blueprint is queued more than once, the first entry counts.
float CommandProxy::GetProductionProgress(const ConstOwnerPointer& queueOwner,
                                          const PropertyBagGroup* blueprint) const
{
    const ProductionQueue* queue = GetOwnerProductionQueue(queueOwner);
    if (queue == nullptr || blueprint == nullptr)
    {
        return 0.0f;
    }
    for (const ProductionQueueEntry& entry : queue->GetQueued())
    {
        if (entry.item != nullptr && entry.item->GetBlueprint() == blueprint)
        {
            // With a total of 20 and 5 left the progress is 0.75. An entry without a total time
            // gives 0, which also avoids dividing by zero.
            return entry.totalTime > 0.0f ? 1.0f - entry.timeLeft / entry.totalTime : 0.0f;
        }
    }
    return 0.0f;
}

// True while some command to this owner is in flight, of whatever kind, since the tokens are
// searched and not the predictions.
bool CommandProxy::IsOwnerBusy(const ConstOwnerPointer& owner) const
{
    if (owner.GetKind() == OwnerPointer::OP_None)
    {
        return false;
    }
    const WorldCommand::Receiver wanted = ReceiverOf(owner);
    std::lock_guard<Plat::RecursiveMutex> lock(m_pending->mutex);
    return std::any_of(m_pending->tokens.begin(), m_pending->tokens.end(),
                       [&wanted](const CommandProxyPending::Token& token)
                       {
                           return std::find(token.receivers.begin(), token.receivers.end(),
                                            wanted) != token.receivers.end();
                       });
}

// Ends a command's time in flight: finds its token by the stamp and removes it with the prediction
// that belongs to it. Without a local player nothing was ever stamped or filed, so there is
// nothing to do.
void CommandProxy::OnCommandDone(const WorldCommand& command)
{
    if (m_player == nullptr)
    {
        return;
    }
    const WorldCommand::Reserved& bytes = command.GetReserved();
    const uint32_t word = uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) |
                          (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24);
    // The stamp names another player, so the command did not come from this proxy. The low 16 bits
    // are compared because SendRecorded stored no more than that.
    if ((word & 0xFFFFu) != (m_player->GetID() & 0xFFFFu))
    {
        return;
    }
    // The high half: the word 0x00050003 gives sequence 5.
    const auto sequence = static_cast<uint16_t>(word >> 16);
    std::lock_guard<Plat::RecursiveMutex> lock(m_pending->mutex);
    std::vector<CommandProxyPending::Token>& tokens = m_pending->tokens;
    const auto token = std::find_if(tokens.begin(), tokens.end(),
                                    [sequence](const CommandProxyPending::Token& each)
                                    { return each.sequence == sequence; });
    // No such command is in flight. A second report of the same command ends here too and changes
    // nothing.
    if (token == tokens.end())
    {
        return;
    }
    // Fits each of the four kinds of record, as they all name their sequence number `token`.
    const auto sameToken = [sequence](const auto& entry) { return entry.token == sequence; };
    // The code tells which list may hold a prediction. These cases have to cover each command sent
    // with a record, or its prediction would outlive it and keep distorting the amounts. The other
    // commands left nothing but a token.
    switch (command.GetCommandID())
    {
        case CMD_BuildSquad:
        case CMD_Upgrade:
        case SCMD_ReinforceUnit:
        case SCMD_Upgrade:
        case PCMD_Upgrade:
        {
            auto& productions = m_pending->productions;
            const auto first = std::find_if(productions.begin(), productions.end(), sameToken);
            // There may be none, as the order can have been sent without a prediction.
            if (first != productions.end())
            {
                productions.erase(first);
            }
            break;
        }
        case CMD_CancelProduction:
        case SCMD_CancelProduction:
        case PCMD_CancelProduction:
        {
            auto& cancellations = m_pending->cancellations;
            const auto first = std::find_if(cancellations.begin(), cancellations.end(), sameToken);
            if (first != cancellations.end())
            {
                cancellations.erase(first);
            }
            break;
        }
        case CMD_Ability:
        case SCMD_Ability:
        case PCMD_Ability:
            std::erase_if(m_pending->abilities, sameToken);
            break;
        case PCMD_ConstructStructure:
        case PCMD_ConstructFence:
        case PCMD_ConstructField:
            std::erase_if(m_pending->constructions, sameToken);
            break;
        default:
            break;
    }
    // The iterator is still valid here, because the switch changes the other lists and not this
    // one.
    tokens.erase(token);
}

void CommandProxy::OnCommandExecuted(const WorldCommand& command)
{
    OnCommandDone(command);
}

void CommandProxy::OnCommandCancel(const WorldCommand& command)
{
    // A cancelled command is cleared like an executed one: its effect will not come, so the
    // prediction has to go as well.
    OnCommandDone(command);
}

// The number of commands sent with a local player and not yet reported done.
size_t CommandProxy::GetTokensInFlight() const
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_pending->mutex);
    return m_pending->tokens.size();
}
