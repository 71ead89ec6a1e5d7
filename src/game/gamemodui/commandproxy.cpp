#include "game/gamemodui/commandproxy.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <utility>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/abilities/abilitycasters.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/production/productionitem.h"
#include "game/gamemod/simulation/production/productionqueuelookup.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/populationextinfo.h"

// What the proxy has sent and the simulation has not reported done yet.
class CommandProxyPending
{
public:
    struct Token
    {
        uint16_t sequence = 0;
        uint32_t code = 0;
        WorldCommand::ReceiverList receivers;
    };
    struct Production
    {
        uint16_t token = 0;
        ConstOwnerPointer owner;
        int32_t kind = 0;
        const PropertyBagGroup* blueprint = nullptr;
        int32_t itemId = 0;
    };
    struct Ability
    {
        ConstOwnerPointer owner;
        uint16_t token = 0;
        uint32_t abilityId = 0;
    };
    struct Construction
    {
        const PropertyBagGroup* blueprint = nullptr;
        uint16_t token = 0;
        ResourceAmount cost;
        PopulationPair population;
    };

    explicit CommandProxyPending(CommandInterface& submitter) : submitter(submitter) {}

    CommandInterface& submitter;
    std::vector<Token> tokens;
    uint16_t nextSequence = 0;
    std::vector<Production> productions;
    std::vector<Ability> abilities;
    std::vector<Construction> constructions;
    World* observed = nullptr;  // the world the proxy watches, null when none
};

namespace
{
constexpr int32_t kNotSent = 1;
// The refusal of a player ability whose order is still in flight.
constexpr int32_t kAbilityOrderPending = 2;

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
        return PackCommandDualTarget(command, positionTarget, squadTarget);
    }
    if (squad != nullptr || position != nullptr)
    {
        return SetCommandSingleTargetData(command, squad != nullptr ? squadTarget : positionTarget);
    }
    return true;
}

std::atomic<int32_t> g_temporaryItemId{-1};
}  // namespace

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

int32_t CommandProxy::TakeTemporaryItemId()
{
    int32_t current = g_temporaryItemId.load();
    int32_t next = 0;
    do
    {
        next = current == INT_MIN ? -2 : current - 1;
    } while (!g_temporaryItemId.compare_exchange_weak(current, next));
    return next;
}

int32_t CommandProxy::Send(std::unique_ptr<WorldCommand> command)
{
    if (command == nullptr)
    {
        return -1;
    }
    const uint16_t sequence = m_pending->nextSequence;
    if (m_player != nullptr)
    {
        const uint32_t word = (m_player->GetID() & 0xFFFFu) | (uint32_t{sequence} << 16);
        command->SetReserved({static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                              static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)});
        m_pending->nextSequence = static_cast<uint16_t>(sequence + 1);
        m_pending->tokens.push_back({sequence, command->GetCommandID(), command->GetReceivers()});
        ++m_commandsSent;
    }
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

void CommandProxy::DoCommand(std::unique_ptr<WorldCommand> command)
{
    Send(std::move(command));
}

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
    const int32_t kind = owner.GetKind() == OwnerPointer::OP_Entity ? ProductionItem::PITEM_Upgrade
                         : owner.GetKind() == OwnerPointer::OP_Squad
                             ? ProductionItem::PITEM_SquadUpgrade
                             : ProductionItem::PITEM_PlayerUpgrade;
    RecordProduction(Send(std::move(command)), owner, kind, upgrade);
    return 0;
}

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
    RecordProduction(Send(std::move(command)), ConstOwnerPointer(&entity), kind, squadBlueprint);
    return 0;
}

int32_t CommandProxy::IssueReinforce(const Squad& squad, const PropertyBagGroup* entityBlueprint)
{
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandSquad(SCMD_ReinforceUnit, false, m_player, squad);
    const uint32_t id = entityBlueprint != nullptr ? entityBlueprint->GetID() : 0;
    if (command == nullptr || !SetCommandFlagData(*command, id))
    {
        return kNotSent;
    }
    RecordProduction(Send(std::move(command)), ConstOwnerPointer(&squad),
                     ProductionItem::PITEM_SquadReinforce, entityBlueprint);
    return 0;
}

void CommandProxy::RecordProduction(int32_t token, const ConstOwnerPointer& owner, int32_t kind,
                                    const PropertyBagGroup* blueprint)
{
    const ProductionQueue* queue = GetOwnerProductionQueue(owner);
    if (token < 0 || m_player == nullptr)
    {
        return;
    }
    if (queue == nullptr ||
        queue->FindProductionItem(static_cast<ProductionItem::Kind>(kind), blueprint) == nullptr)
    {
        const Entity* entity = owner.GetEntity();
        const Squad* squad = owner.GetSquad();
        const PropertyBagGroup* ownerBlueprint =
            entity != nullptr ? entity->GetBlueprint()
                              : (squad != nullptr ? squad->GetBlueprint() : nullptr);
        dbTracef("This pbg shouldn't be trying to reinforce: %s ",
                 ownerBlueprint != nullptr ? ownerBlueprint->GetFilename().c_str() : "?");
        return;
    }
    m_pending->productions.push_back(
        {static_cast<uint16_t>(token), owner, kind, blueprint, TakeTemporaryItemId()});
}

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
    RecordAbility(Send(std::move(command)), owner, ability);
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
    for (size_t i = 0; i < kMaxTargets && targets[i].IsSet(); ++i)
    {
        data.targets[i] = targets[i];
        if (facings != nullptr && (*facings)[i].IsSet())
        {
            const Math::Vector3f from = targets[i].GetPosition();
            const Math::Vector3f to = (*facings)[i].GetPosition();
            const Math::Vector3f offset = to - from;
            data.directions[i].SetDirection(Math::LengthSq(offset) > 0.0f ? Math::Normalized(offset)
                                                                          : offset);
        }
    }
    const CustomDataKind kind = facings != nullptr ? CustomDataKind::AbilityTargetListDirectionsData
                                                   : CustomDataKind::AbilityTargetListData;
    if (!PackCustomData(*command, data, kind))
    {
        return kNotSent;
    }
    RecordAbility(Send(std::move(command)), owner, ability);
    return 0;
}

void CommandProxy::RecordAbility(int32_t token, const ConstOwnerPointer& owner,
                                 const PropertyBagGroup* ability)
{
    if (token >= 0 && m_player != nullptr)
    {
        m_pending->abilities.push_back({owner, static_cast<uint16_t>(token), ability->GetID()});
    }
}

int32_t CommandProxy::IssueConstructStructure(const PropertyBagGroup* blueprint,
                                              const Math::Vector3f& position,
                                              const Math::Vector3f& facing, const Squad* builder,
                                              uint32_t alternative, bool queue)
{
    if (blueprint == nullptr || m_player == nullptr)
    {
        return kNotSent;
    }
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandPlayer(PCMD_ConstructStructure, queue, m_player, *m_player);
    StructurePlacementData data;
    data.blueprintID = blueprint->GetID();
    data.position = position;
    data.heading = facing;
    if (builder != nullptr)
    {
        data.squad = ConstSquadPointer(builder);
    }
    else
    {
        data.entity = ConstEntityPointer::FromSavedID(alternative);
    }
    if (command == nullptr || !PackCustomData(*command, data))
    {
        return kNotSent;
    }
    const int32_t token = Send(std::move(command));
    m_pending->constructions.push_back({blueprint, static_cast<uint16_t>(token),
                                        GetEntityBlueprintTotalCost(*blueprint, 1, m_player),
                                        GetEntityBlueprintPopulation(*blueprint, 1)});
    return 0;
}

bool CommandProxy::CanUsePlayerAbility(const ConstOwnerPointer& owner,
                                       const PropertyBagGroup* ability,
                                       UseReasonList& reasons) const
{
    if (ability == nullptr)
    {
        reasons.push_back(AR_NotACaster);
        return false;
    }
    const uint32_t id = ability->GetID();
    if (std::any_of(m_pending->abilities.begin(), m_pending->abilities.end(),
                    [&owner, id](const CommandProxyPending::Ability& pending)
                    { return pending.owner == owner && pending.abilityId == id; }))
    {
        reasons.push_back(kAbilityOrderPending);
    }
    const OwnerWithPlayer payer{owner, owner.GetOwningPlayer()};
    CanUseAbility(payer, ability, nullptr, true, false, false, reasons);
    return reasons.empty();
}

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
    if (item != nullptr && reasons.size() == before)
    {
        const ProductionOwner producer = queue->GetControllingContext(m_player);
        // What was sent and not yet queued counts as queued and as spent.
        size_t queued = queue->GetQueued().size();
        for (const CommandProxyPending::Production& production : m_pending->productions)
        {
            queued += production.owner == owner ? 1 : 0;
        }
        if (item->GetBuildTime(producer) > 0 && queued >= ProductionQueue::kMaxQueued)
        {
            reasons.push_back(PR_QueueFull);
        }
        const ResourceAmount cost = item->GetCost(producer);
        const size_t shortfall = ResourceAmount::FirstShortfall(cost, GetPredictedResources());
        if (shortfall < ResourceAmount::kKinds)
        {
            reasons.push_back(PR_CannotAfford);
            reasons.push_back(PR_NeedRequisition + static_cast<int32_t>(shortfall));
        }
    }
    return reasons.size() == before;
}

ResourceAmount CommandProxy::GetPredictedResources() const
{
    const ModPlayer* player = AsModPlayer(m_player);
    if (player == nullptr)
    {
        return {};
    }
    ResourceAmount predicted = player->GetResources();
    predicted.popcap = static_cast<float>(player->GetMaxPopulation().personnel);
    for (const CommandProxyPending::Production& production : m_pending->productions)
    {
        if (const ProductionItem* item = FindPendingItem(production))
        {
            predicted -= item->GetCost(ProductionOwner::Of(production.owner));
        }
    }
    for (const CommandProxyPending::Construction& construction : m_pending->constructions)
    {
        predicted -= construction.cost;
    }
    return predicted;
}

PopulationPair CommandProxy::GetPredictedPopulation() const
{
    const ModPlayer* player = AsModPlayer(m_player);
    if (player == nullptr)
    {
        return {};
    }
    PopulationPair predicted = player->GetCurrentPopulation();
    const auto add = [&predicted](const PopulationPair& population)
    {
        predicted.personnel += population.personnel;
        predicted.vehicle += population.vehicle;
    };
    for (const CommandProxyPending::Production& production : m_pending->productions)
    {
        if (const ProductionItem* item = FindPendingItem(production))
        {
            add(item->GetPopulationCost(ProductionOwner::Of(production.owner)));
        }
    }
    for (const CommandProxyPending::Construction& construction : m_pending->constructions)
    {
        add(construction.population);
    }
    return predicted;
}

bool CommandProxy::IsOwnerBusy(const ConstOwnerPointer& owner) const
{
    if (owner.GetKind() == OwnerPointer::OP_None)
    {
        return false;
    }
    const WorldCommand::Receiver wanted = ReceiverOf(owner);
    return std::any_of(m_pending->tokens.begin(), m_pending->tokens.end(),
                       [&wanted](const CommandProxyPending::Token& token)
                       {
                           return std::find(token.receivers.begin(), token.receivers.end(),
                                            wanted) != token.receivers.end();
                       });
}

void CommandProxy::OnCommandDone(const WorldCommand& command)
{
    if (m_player == nullptr)
    {
        return;
    }
    const WorldCommand::Reserved& bytes = command.GetReserved();
    const uint32_t word = uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) |
                          (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24);
    if ((word & 0xFFFFu) != (m_player->GetID() & 0xFFFFu))
    {
        return;
    }
    const auto sequence = static_cast<uint16_t>(word >> 16);
    std::vector<CommandProxyPending::Token>& tokens = m_pending->tokens;
    const auto token = std::find_if(tokens.begin(), tokens.end(),
                                    [sequence](const CommandProxyPending::Token& each)
                                    { return each.sequence == sequence; });
    if (token == tokens.end())
    {
        return;
    }
    const auto sameToken = [sequence](const auto& entry) { return entry.token == sequence; };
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
            if (first != productions.end())
            {
                productions.erase(first);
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
    tokens.erase(token);
}

void CommandProxy::OnCommandExecuted(const WorldCommand& command)
{
    OnCommandDone(command);
}

void CommandProxy::OnCommandCancel(const WorldCommand& command)
{
    OnCommandDone(command);
}

size_t CommandProxy::GetTokensInFlight() const
{
    return m_pending->tokens.size();
}
