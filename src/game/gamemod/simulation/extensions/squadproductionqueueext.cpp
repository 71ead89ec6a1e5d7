/*
 * Turns a squad's commands and simulation events into calls on the production queue it inherits.
 * PerformCommand checks the command id and the owner, then HandleReinforce or HandleUpgrade
 * resolves the data to a production item, which is either enqueued or completed on the spot.
 * Execute drives the queue at each step and may add a reinforcement of its own. Loading takes two
 * stages: the queue is read first, and its orders are attached to items once the game-loaded event
 * arrives. The free functions at the end answer reinforcement questions without changing the
 * queue.
 */
#include "game/gamemod/simulation/extensions/squadproductionqueueext.h"

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/production/squadreinforceproductionitem.h"
#include "game/gamemod/simulation/production/upgradeproductionitem.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squadreinforceextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{

// The group of that type the index names (it comes from the network), or null.
const PropertyBagGroup* GroupAt(int32_t type, uint32_t index)
{
    // The index is tested against the group count before the lookup: with 40 groups, 39 is
    // accepted and 40 gives null, as does a missing manager.
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    return groups != nullptr && index < groups->GetGroupCount(type) ? groups->GetGroup(type, index)
                                                                    : nullptr;
}

const PropertyBagGroup* SquadReinforceBlueprint(const Squad& squad)
{
    return GetSquadReinforceEBP(squad.GetBlueprint());
}

int32_t NowTick()
{
    // Without a world the tick counts as 0.
    return g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
}
}  // namespace

// SquadExtension is the first base and so is built before ProductionQueue, which is why GetSquad
// can already be called for the queue's owner. Swapping the bases in the class declaration would
// break this.
SquadProductionQueueExt::SquadProductionQueueExt(SquadController& controller)
    : SquadExtension(controller, EXTF_ExecuteAtStart),
      ProductionQueue(ConstOwnerPointer(static_cast<const Squad*>(&GetSquad())))
{
}

std::unique_ptr<Extension> SquadProductionQueueExt::Make(SquadController& controller,
                                                         const SquadExtensionEntry&)
{
    return std::make_unique<SquadProductionQueueExt>(controller);
}

int32_t SquadProductionQueueExt::GetExtensionID() const
{
    return SEXTID_ProductionQueue;
}

void SquadProductionQueueExt::OnEvent(const SimEvent& event)
{
    // The base sees the event before the queue reacts to it.
    SquadExtension::OnEvent(event);
    switch (event.code)
    {
        case SimEvent::SE_Killed:
            CancelAll();
            break;
        case SimEvent::SE_Execute:
            Execute();
            break;
        case SimEvent::SE_OwnerChanged:
            if (g_World == nullptr || !g_World->IsGameOver())
            {
                RebuildProducibleLists();
            }
            break;
        case SimEvent::SE_GameLoaded:
            ResolveLoadedItems();
            break;
        default:
            break;
    }
}

void SquadProductionQueueExt::Execute()
{
    const Squad& squad = GetSquad();
    // Returning here skips Update as well as the automatic order, so the whole queue stands still
    // until no member is unconscious.
    if (IsAnySquadMemberUnconscious(&squad))
    {
        return;
    }
    const ItemList& reinforce = GetProducible(ProductionItem::PITEM_SquadReinforce);
    // The mask is 0x2 | 0x8, that is 0xA: a game type of 0x8 leaves a nonzero result and passes,
    // while 0x4 leaves 0 and does not. The empty test protects the front() call below.
    if ((ModMatchRules::Instance().GetGameType() & kCampaignGameTypes) != 0 && !reinforce.empty())
    {
        const auto* info = QueryOfGroupType<SquadReinforceExtInfo>(squad.GetBlueprint());
        if (info != nullptr && info->autoReinforce)
        {
            // Refused quietly by the checks while nothing is missing.
            Enqueue(reinforce.front().get(), nullptr, nullptr, NowTick());
        }
    }
    // Runs after the automatic order, so a reinforcement accepted in this step is already in the
    // queue when it advances.
    Update();
}

const ProductionItem* SquadProductionQueueExt::FindReinforceItem(
    const PropertyBagGroup* entityBlueprint) const
{
    return FindProductionItem(
        ProductionItem::PITEM_SquadReinforce,
        entityBlueprint != nullptr ? entityBlueprint : SquadReinforceBlueprint(GetSquad()));
}

bool SquadProductionQueueExt::HandleReinforce(const WorldCommand& command, bool instant)
{
    // The data kind decides what the command may choose. Flag and target data give a unit and a
    // place, a single target gives a place only, flag data a unit only, and other kinds neither.
    // Where no unit can be given, the squad's own reinforce blueprint is used.
    const ProductionItem* item = nullptr;
    Math::Vector3f location;
    bool hasLocation = false;
    const CustomDataKind kind = command.GetCustomDataKind();
    if (kind == CustomDataKind::FlagTargetData)
    {
        FlagTargetData data;
        if (UnpackCommandFlagTargetData(command, data))
        {
            const PropertyBagGroup* unit = GroupAt(BGT_Entity, data.flags);
            // An index that names no group must leave the item null. Passing the null on to
            // FindReinforceItem would order the squad's default unit instead of ignoring the bad
            // index.
            item = unit != nullptr ? FindReinforceItem(unit) : nullptr;
            location = data.target.GetPosition();
            // A position with a non-finite component is dropped, but the order still goes ahead
            // without a location.
            hasLocation = IsFiniteVector(location);
        }
    }
    else if (kind == CustomDataKind::SingleTargetData)
    {
        Target target;
        if (UnpackCommandSingleTarget(command, target))
        {
            item = FindReinforceItem(nullptr);
            location = target.GetPosition();
            hasLocation = IsFiniteVector(location);
        }
    }
    else if (kind == CustomDataKind::FlagData)
    {
        uint32_t index = 0;
        const PropertyBagGroup* unit =
            GetCommandFlagData(command, index) ? GroupAt(BGT_Entity, index) : nullptr;
        item = unit != nullptr ? FindReinforceItem(unit) : nullptr;
    }
    else
    {
        item = FindReinforceItem(nullptr);
    }
    if (item == nullptr)
    {
        // True means the command was dealt with, not that something was ordered.
        return true;
    }
    const Math::Vector3f* at = hasLocation ? &location : nullptr;
    if (!instant)
    {
        Enqueue(item, at, nullptr, NowTick());
        return true;
    }
    // The instant form skips CanProduce (it works away from reinforce points) and pays nothing.
    CompleteInstantly(*item, GetControllingContext(nullptr), at);
    return true;
}

bool SquadProductionQueueExt::HandleUpgrade(const WorldCommand& command, bool instant)
{
    uint32_t index = 0;
    // The index is used only when the kind is flag data and unpacking succeeded; otherwise its
    // initial 0 would name the first upgrade group.
    const PropertyBagGroup* upgrade = command.GetCustomDataKind() == CustomDataKind::FlagData &&
                                              GetCommandFlagData(command, index)
                                          ? GroupAt(BGT_Upgrade, index)
                                          : nullptr;
    if (upgrade == nullptr)
    {
        return true;
    }
    const ProductionItem* item = FindProductionItem(ProductionItem::PITEM_SquadUpgrade, upgrade);
    if (!instant)
    {
        // The normal form needs an item from the squad's own list; an upgrade not offered there is
        // dropped.
        if (item != nullptr)
        {
            Enqueue(item, nullptr, nullptr, NowTick());
        }
        return true;
    }
    const ProductionOwner owner = GetControllingContext(nullptr);
    if (item != nullptr)
    {
        InstantProduce(*item, owner);
    }
    else if (upgrade->IsLoadComplete() && QueryOfGroupType<UpgradeBag>(upgrade) != nullptr)
    {
        // The instant form also grants an upgrade the squad's list does not offer, provided its
        // group is loaded and has an UpgradeBag. The item is a temporary that lives only until the
        // end of this statement.
        InstantProduce(SquadUpgradeProductionItem(upgrade), owner);
    }
    return true;
}

bool SquadProductionQueueExt::PerformCommand(const WorldCommand& command)
{
    const uint32_t id = command.GetCommandID();
    // This list and the switch below belong together. SCMD_CancelProduction has no case of its own
    // and is handled by the default branch, so an id added here without a case would be treated as
    // a cancel.
    if (id != SCMD_ReinforceUnit && id != SCMD_Upgrade && id != SCMD_CancelProduction &&
        id != SCMD_InstantReinforceUnit && id != SCMD_InstantUpgrade)
    {
        return SquadExtension::PerformCommand(command);
    }
    // A command that carries no player skips the owner test. A refused one returns true, so it
    // counts as handled.
    if (command.HasPlayer() && command.GetPlayerID() != GetSquad().GetOwnerID())
    {
        dbTracef(
            "SIM -- SquadProductionQueueExt: command %u of player %u refused for squad %u "
            "of player %u",
            id, command.GetPlayerID(), GetSquad().GetID(), GetSquad().GetOwnerID());
        return true;
    }
    switch (id)
    {
        case SCMD_ReinforceUnit:
            return HandleReinforce(command, false);
        case SCMD_InstantReinforceUnit:
            return HandleReinforce(command, true);
        case SCMD_Upgrade:
            return HandleUpgrade(command, false);
        case SCMD_InstantUpgrade:
            return HandleUpgrade(command, true);
        default:
        {
            uint32_t entryId = 0;
            if (command.GetCustomDataKind() != CustomDataKind::FlagData ||
                !GetCommandFlagData(command, entryId))
            {
                // A cancel whose entry id cannot be read reports false, unlike the reinforce and
                // upgrade handlers, which return true on every path.
                return false;
            }
            CancelItem(static_cast<int32_t>(entryId));
            return true;
        }
    }
}

void SquadProductionQueueExt::GetSyncToken(CRCBlock& block) const
{
    static const CRCRun s_run{"ExtensionID", "Type: SquadReinforceExt"};
    // The section opened here encloses the queue's entries and is closed by the PopCRCSection that
    // follows them.
    s_run.Add(block, GetTokenID(), CRCOpen{});
    ProductionQueue::GetSyncToken(block);
    PopCRCSection(block);
}

std::string SquadProductionQueueExt::GetDebugString() const
{
    return "SquadProductionQueueExt:\n\nProduction Queue:\n" + ProductionQueue::GetDebugString();
}

void SquadProductionQueueExt::SaveExt(fs::Chunky& chunky) const
{
    ProductionQueue::Save(chunky);
}

bool SquadProductionQueueExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    // The version is tested before the queue reads anything, so a refused save leaves the queue
    // alone.
    if (!SquadExtension::LoadExt(chunky, version) || version != kSaveVersion)
    {
        return false;
    }
    // The orders read here have no items yet; ResolveLoadedItems attaches them on SE_GameLoaded.
    ProductionQueue::Load(chunky);
    return true;
}

SquadProductionQueueExt* FindSquadProductionQueueExt(const Squad* squad)
{
    // A null squad and a squad without a controller both give null, so callers need not test
    // first.
    const SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    return controller != nullptr
               ? ExtensionCast<SquadProductionQueueExt*>(controller->QI(SEXTID_ProductionQueue))
               : nullptr;
}

namespace
{
const ProductionItem* SquadReinforceItem(const Squad* squad)
{
    const SquadProductionQueueExt* queue = FindSquadProductionQueueExt(squad);
    if (queue == nullptr || queue->GetProducible(ProductionItem::PITEM_SquadReinforce).empty())
    {
        return nullptr;
    }
    // The squad can be dereferenced here because a null one has no queue and has already returned
    // above.
    const PropertyBagGroup* unit = SquadReinforceBlueprint(*squad);
    return unit != nullptr ? queue->FindReinforceItem(unit) : nullptr;
}
}  // namespace

bool SquadHasReinforceItem(const Squad* squad)
{
    // Tells only that the item is offered; whether it can be produced now is for the two result
    // queries below.
    return SquadReinforceItem(squad) != nullptr;
}

int32_t GetSquadReinforceResult(const Squad* squad)
{
    const ProductionItem* item = SquadReinforceItem(squad);
    // PR_NoValidOwner also answers for a null squad and for one without a production queue, so it
    // does not tell these cases apart.
    return item != nullptr ? item->CanProduce(ProductionOwner::Of(ConstOwnerPointer(squad)), false)
                           : PR_NoValidOwner;
}

int32_t GetSquadReinforceBeginResult(const Squad* squad)
{
    const ProductionItem* item = SquadReinforceItem(squad);
    // Asks CanBegin with the instant flag set, where GetSquadReinforceResult asks CanProduce with
    // it clear, so the two answers for one squad can differ.
    return item != nullptr ? item->CanBegin(ProductionOwner::Of(ConstOwnerPointer(squad)), true)
                           : PR_NoValidOwner;
}
