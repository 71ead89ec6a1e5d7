/*
 * Runs an entity's production: commands and simulation events change the queue, the rally target
 * or the pending marks, and Execute then advances the queue one step at a time. Execute is
 * switched on and off by UpdateExecuteState, so code that changes any of its conditions must call
 * it afterwards, or the step may stay off with work waiting. The rally target is either the
 * producer's own or one shared through the match rules, and it is read and written through
 * GetRallyTarget and SetRallyTarget so that both cases behave alike. Saving and loading mirror
 * each other field by field.
 */
#include "game/gamemod/simulation/extensions/productionqueueext.h"

#include <algorithm>
#include <utility>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/spawnerextinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
constexpr uint32_t kChunkVersion = 2000;
// "PRDD" appends the spawner rebuild mark; version 2000 loads with the mark clear.
constexpr uint32_t kStateVersion = 2001;
// The largest packed rally target, in bytes, that LoadExt accepts.
constexpr uint32_t kMaxPackedTarget = 64;
// The single-player and the multiplayer campaign: there the players share their producers.
constexpr uint32_t kCampaignGameTypes = 0x2 | 0x8;

bool HasBag(const Entity& entity, const char* bag)
{
    return BlueprintAccess::Instance().HasBag(entity.GetBlueprint(), bag);
}

// Null when the entity has no blueprint or the query finds no spawner data, so callers test the
// result before reading it.
const SpawnerExtInfo* Spawner(const Entity& entity)
{
    return entity.GetBlueprint() != nullptr ? QuerySpawnerExtInfo(*entity.GetBlueprint()) : nullptr;
}

// A direction counts as no rally target because it names no place a squad could be sent to.
bool IsNothingOrDirection(const Target& target)
{
    return !target.IsSet() || target.GetKind() == Target::TK_Direction;
}

const char* StateName(int32_t state)
{
    switch (state)
    {
        case ProductionQueueExt::ProductionState_Off:
            return "ProductionState_Off";
        case ProductionQueueExt::ProductionState_On:
            return "ProductionState_On";
        case ProductionQueueExt::ProductionState_Upgrading:
            return "ProductionState_Upgrading";
        default:
            return "";
    }
}

// These are the state names the animator's "production" machine receives; StateName above serves
// only the debug text.
const char* StateKeyName(int32_t state)
{
    switch (state)
    {
        case ProductionQueueExt::ProductionState_Off:
            return "off";
        case ProductionQueueExt::ProductionState_On:
            return "on";
        case ProductionQueueExt::ProductionState_Upgrading:
            return "upgrading";
        default:
            return "";
    }
}
// Squads sent to rally points, for the run's summary.
uint32_t s_rallyOrders = 0;
}  // namespace

ProductionQueueExt::ProductionQueueExt(EntityController& controller)
    : EntityExtension(controller, EXTF_None),
      ProductionQueue(ConstOwnerPointer(static_cast<const Entity*>(&GetEntity())))
{
}

std::unique_ptr<Extension> ProductionQueueExt::Make(EntityController& controller,
                                                    const EntityExtensionEntry&)
{
    return std::make_unique<ProductionQueueExt>(controller);
}

int32_t ProductionQueueExt::GetExtensionID() const
{
    return EXTID_ProductionQueue;
}

// Having "control_override_ext" makes up for a missing owner but not for unfinished construction,
// which blocks the producer in either case.
int32_t ProductionQueueExt::CheckProducerAvailable() const
{
    const Entity& entity = GetEntity();
    if (entity.GetOwnerID() == Player::InvalidID && !HasBag(entity, "control_override_ext"))
    {
        return PR_NotAvailable;
    }
    if (IsEntityUnderConstruction(entity))
    {
        return PR_NotAvailable;
    }
    return PR_Allowed;
}

// A command that carries no player is never foreign. The game type is tested as a bit mask: type
// 0x8 against 0x2 | 0x8 leaves 0x8, so the command is accepted, while type 0x4 leaves 0 and a
// command from a player other than the owner is refused.
bool ProductionQueueExt::IsFromAnotherPlayer(const WorldCommand& command) const
{
    return command.HasPlayer() && command.GetPlayerID() != GetEntity().GetOwnerID() &&
           !HasBag(GetEntity(), "control_override_ext") &&
           (ModMatchRules::Instance().GetGameType() & kCampaignGameTypes) == 0;
}

// Returns true on every path: a command with missing data, an unknown blueprint or an item this
// producer does not offer still counts as handled, it just produces nothing.
bool ProductionQueueExt::HandleBuild(const WorldCommand& command)
{
    const uint32_t id = command.GetCommandID();
    uint32_t blueprintIndex = 0;
    if (!GetCommandFlagData(command, blueprintIndex))
    {
        return true;
    }
    const bool squad = id == CMD_BuildSquad || id == CMD_InstantBuildSquad;
    const int32_t type = squad ? BGT_Squad : BGT_Upgrade;
    // The index comes from the network: it must name a group of that type.
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* blueprint =
        groups != nullptr && blueprintIndex < groups->GetGroupCount(type)
            ? groups->GetGroup(type, blueprintIndex)
            : nullptr;
    if (blueprint == nullptr)
    {
        dbTracef("SIM -- ProductionQueueExt: command %u names no blueprint %u of type %d", id,
                 blueprintIndex, type);
        return true;
    }
    // Looks the blueprint up among this producer's own items, so a valid blueprint that it cannot
    // make gives null and is ignored.
    const ProductionItem* item = FindProductionItem(
        squad ? ProductionItem::PITEM_Spawn : ProductionItem::PITEM_Upgrade, blueprint);
    if (item != nullptr)
    {
        // Stays null when the command names no player or there is no world; only the queued path
        // below uses it.
        const Player* issuer = command.HasPlayer() && g_World != nullptr
                                   ? g_World->GetPlayerFromID(command.GetPlayerID())
                                   : nullptr;
        if (id == CMD_BuildSquad || id == CMD_Upgrade)
        {
            const int32_t now = g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
            Enqueue(item, nullptr, issuer, now);
        }
        else
        {
            // Made for the producer's own player, whoever sent the command.
            InstantProduce(*item, GetControllingContext(nullptr));
        }
    }
    // A newly queued item needs the step to run; without this call an idle producer would not
    // start on it.
    UpdateExecuteState();
    return true;
}

bool ProductionQueueExt::PerformCommand(const WorldCommand& command)
{
    // The base extension gets the first chance at the command; what it handles never reaches the
    // queue.
    if (EntityExtension::PerformCommand(command))
    {
        return true;
    }
    const uint32_t id = command.GetCommandID();
    if (id != CMD_BuildSquad && id != CMD_InstantBuildSquad && id != CMD_CancelProduction &&
        id != CMD_RallyPoint && id != CMD_Upgrade && id != CMD_InstantUpgrade)
    {
        return false;
    }
    // Returning true consumes the command without acting on it. The test comes before any data is
    // read, so it covers cancel and rally commands as well as builds.
    if (IsFromAnotherPlayer(command))
    {
        return true;
    }
    if (id == CMD_CancelProduction)
    {
        uint32_t itemId = 0;
        if (!GetCommandFlagData(command, itemId))
        {
            UpdateExecuteState();
            return false;
        }
        CancelItem(static_cast<int32_t>(itemId));
        UpdateExecuteState();
        return true;
    }
    if (id == CMD_RallyPoint)
    {
        Target target;
        // An entity without spawner data, or a command with an unset or direction target, leaves
        // the current rally target as it was, though the command is still consumed.
        if (Spawner(GetEntity()) != nullptr &&
            command.GetCustomDataKind() == CustomDataKind::SingleTargetData &&
            UnpackCommandSingleTarget(command, target) && !IsNothingOrDirection(target))
        {
            SetRallyTarget(target);
            // Checked at once, so that a target the owner cannot see is stored as a plain position
            // from the start and not only after the next step.
            ValidateRallyTarget();
        }
        UpdateExecuteState();
        return true;
    }
    return HandleBuild(command);
}

// Only squad items count: a producer that offers nothing but upgrades returns 0.
uint32_t ProductionQueueExt::DefaultCommand(const Entity*, const Math::Vector3f&) const
{
    return GetProducible(ProductionItem::PITEM_Spawn).empty()
               ? 0u
               : static_cast<uint32_t>(CMD_RallyPoint);
}

// The pointer leads into state held by the match rules, so writing through it moves the rally
// point for the owner's other producers that use the common one too. A producer without an owner
// falls back to its own target.
Target* ProductionQueueExt::FindCommonRallyTarget() const
{
    const Entity& entity = GetEntity();
    const SpawnerExtInfo* spawner = Spawner(entity);
    if (spawner == nullptr || !spawner->useCommonRallyPoint ||
        entity.GetOwnerID() == Player::InvalidID)
    {
        return nullptr;
    }
    return ModMatchRules::Instance().GetCommonRallyTarget(entity.GetOwnerID());
}

const Target& ProductionQueueExt::GetRallyTarget() const
{
    const Target* common = FindCommonRallyTarget();
    return common != nullptr ? *common : m_rallyTarget;
}

void ProductionQueueExt::SetRallyTarget(const Target& target)
{
    Target* common = FindCommonRallyTarget();
    (common != nullptr ? *common : m_rallyTarget) = target;
}

// Position and other fixed targets need no check and return early. TK_Invalid is let through on
// purpose of the test below: when no entity can be found for it, it is rewritten as a position.
void ProductionQueueExt::ValidateRallyTarget()
{
    const Target& rally = GetRallyTarget();
    const Target::Kind kind = rally.GetKind();
    if (kind != Target::TK_Entity && kind != Target::TK_Squad && kind != Target::TK_Invalid)
    {
        return;
    }
    const Entity* entity = rally.GetEntity();
    // A squad is judged by its first member alone; an empty squad leaves entity null and so loses
    // its place as a target.
    if (entity == nullptr && kind == Target::TK_Squad)
    {
        const Squad* squad = rally.GetSquad();
        const std::vector<Entity*> members = GetSquadMembers(squad, true);
        entity = members.empty() ? nullptr : members.front();
    }
    const Player* owner =
        g_World != nullptr ? g_World->GetPlayerFromID(GetEntity().GetOwnerID()) : nullptr;
    if (entity != nullptr && IsEntityVisibleToPlayer(owner, entity, true, false))
    {
        return;
    }
    // The position is copied into a separate target first, because rally refers to the very object
    // that SetRallyTarget overwrites.
    Target position;
    position.SetPosition(rally.GetPosition());
    SetRallyTarget(position);
}

// Each early return means that no order is given, and the squad stays where it was produced. The
// order itself goes through the world's command path, like one a player gives.
void ProductionQueueExt::SendSquadToRallyPoint(Squad& squad)
{
    const Entity& producer = GetEntity();
    const SpawnerExtInfo* spawner = Spawner(producer);
    const Target& rally = GetRallyTarget();
    if (IsNothingOrDirection(rally) || spawner == nullptr)
    {
        return;
    }
    const Entity* rallyEntity = rally.GetEntity();
    // A squad that appears at the map entry point still has to travel to the producer, so these
    // two checks apply only to squads made at the producer itself.
    if (!spawner->spawnAtMapEntryPoint)
    {
        if (rallyEntity == &producer)
        {
            return;
        }
        if (rally.GetKind() == Target::TK_Position)
        {
            const Math::Vector3f at = rally.GetPosition();
            // Height is ignored: a rally at (10, 0, 5) matches a producer at (10, 2, 5). Exact
            // comparison works for the default target, since SE_Placed may store the producer's
            // own position unchanged.
            if (at.x == producer.GetPosition().x && at.z == producer.GetPosition().z)
            {
                return;
            }
        }
    }
    if (GetSquadMembers(&squad, true).empty())
    {
        return;
    }
    // A plain move serves positions and the producer itself. For another entity, the squad's
    // controller chooses the command that suits it, and 0 from it, or a missing controller, means
    // no order.
    uint32_t id = SCMD_Move;
    if (rallyEntity != nullptr && rallyEntity != &producer)
    {
        id = squad.GetController() != nullptr
                 ? squad.GetController()->DefaultCommand(rallyEntity, rallyEntity->GetPosition())
                 : 0u;
        if (id == 0)
        {
            return;
        }
    }
    // Issued in the name of the producer's owner and addressed to the squad by ID.
    WorldCommand command(id, WorldCommand::PT_Immediate, producer.GetOwnerID());
    command.AddReceiver(WorldCommandReceiver::RT_Squad, squad.GetID());
    // The count rises only for orders that were really handed to the world.
    if (SetCommandSingleTargetData(command, rally) && g_World != nullptr)
    {
        g_World->DoCommand(command);
        ++s_rallyOrders;
    }
}

uint32_t ProductionQueueExt::GetRallyOrderCount()
{
    return s_rallyOrders;
}

void ProductionQueueExt::OnEvent(const SimEvent& event)
{
    EntityExtension::OnEvent(event);
    switch (event.code)
    {
        case SimEvent::SE_Placed:
            // Only an unset or direction target gets the default, so a rally target chosen
            // earlier, or a common one already in use, survives the placing.
            if (IsNothingOrDirection(GetRallyTarget()))
            {
                const Entity& entity = GetEntity();
                Target self;
                // An entity that is not yet alive and spawned is not used as a target; its
                // position stands in for it.
                if (entity.IsAliveAndSpawned())
                {
                    self.SetEntity(entity);
                }
                else
                {
                    self.SetPosition(entity.GetPosition());
                }
                SetRallyTarget(self);
            }
            break;
        case SimEvent::SE_Killed:
        case SimEvent::SE_DeathNotice:
            // The queue is emptied before UpdateExecuteState, which can then see that no items are
            // left and may turn the step off.
            CancelAll();
            UpdateExecuteState();
            break;
        case SimEvent::SE_Execute:
            Execute();
            break;
        case SimEvent::SE_OwnerChanging:
            // OnOwnerChanged compares these two IDs, so this event has to arrive before
            // SE_OwnerChanged. They are also part of the sync token and the save.
            m_originalOwnerID = event.values[0];
            m_futureOwnerID = event.values[1];
            break;
        case SimEvent::SE_OwnerChanged:
            OnOwnerChanged();
            break;
        case SimEvent::SE_GameLoaded:
            // Only the ownership mark is dropped. A pending spawner rebuild stays set, and
            // UpdateExecuteState then enables the step that carries it out.
            m_rebuildPending = false;
            ResolveLoadedItems();
            UpdateExecuteState();
            break;
        default:
            break;
    }
}

// A change between allies keeps the producible lists and goes straight to the rally target; other
// changes rebuild them. The stored IDs must still be set when the alliance is tested, so they are
// cleared only after that.
void ProductionQueueExt::OnOwnerChanged()
{
    // Without this return, owners assigned during loading would rebuild the lists and could
    // replace the rally target just read from the save.
    if (g_World != nullptr && g_World->IsLoading())
    {
        return;
    }
    const bool bothNone =
        m_originalOwnerID == Player::InvalidID && m_futureOwnerID == Player::InvalidID;
    // False as soon as either side is InvalidID, so gaining a first owner or losing the last one
    // also leads to a rebuild.
    const bool allies =
        m_futureOwnerID != Player::InvalidID && m_originalOwnerID != Player::InvalidID &&
        ModMatchRules::Instance().IsOwnedOrAllied(m_futureOwnerID, m_originalOwnerID);
    if (bothNone || !allies)
    {
        RebuildProducibleLists();
        m_rebuildPending = true;
        UpdateExecuteState();
    }
    // Cleared only once the entity really belongs to the expected owner; otherwise the pair stays
    // as recorded.
    if (GetEntity().GetOwnerID() == m_futureOwnerID)
    {
        m_futureOwnerID = Player::InvalidID;
        m_originalOwnerID = Player::InvalidID;
    }
    const Entity& entity = GetEntity();
    if (entity.IsAliveAndSpawned())
    {
        const SpawnerExtInfo* spawner = Spawner(entity);
        // The owner has already changed here, so a common target found now is the new owner's. It
        // is kept if it is usable; in the other cases the producer becomes the rally target, which
        // drops a place chosen by the former owner.
        if (IsNothingOrDirection(GetRallyTarget()) || spawner == nullptr ||
            !spawner->useCommonRallyPoint)
        {
            Target self;
            self.SetEntity(entity);
            SetRallyTarget(self);
        }
    }
    UpdateExecuteState();
}

void ProductionQueueExt::RequestSpawnerRebuild()
{
    m_spawnerRebuildPending = true;
    UpdateExecuteState();
}

// The order matters: pending rebuilds come first so that Update works on current lists, the rally
// target is checked before Update can use it for a finished squad, and UpdateExecuteState comes
// last, when it is known whether work remains.
void ProductionQueueExt::Execute()
{
    if (m_rebuildPending || m_spawnerRebuildPending)
    {
        ProductionQueue::RebuildProducibleLists();
        m_rebuildPending = false;
        m_spawnerRebuildPending = false;
    }
    ValidateRallyTarget();
    const int32_t result = Update();
    ProductionState state = ProductionState_Off;
    // A nonzero result or an empty queue leaves the state Off. Otherwise the head item decides: an
    // upgrade gives Upgrading, a squad gives On, and a head without a blueprint also gives On.
    if (result == 0 && !GetQueued().empty())
    {
        const PropertyBagGroup* head = GetQueued().front().item != nullptr
                                           ? GetQueued().front().item->GetBlueprint()
                                           : nullptr;
        state = head != nullptr && head->GetType() == BGT_Upgrade ? ProductionState_Upgrading
                                                                  : ProductionState_On;
    }
    SetProductionState(state);
    UpdateExecuteState();
}

void ProductionQueueExt::SetProductionState(ProductionState state)
{
    const uint32_t id = GetEntity().GetID();
    // Progress is sent on every call, because it changes while the state stays the same; an empty
    // queue reports 0.
    const float progress = GetQueued().empty() ? 0.0f : GetQueued().front().GetProgress();
    AnimatorDispatch::Instance().SetVariable(id, "progress", progress, false);
    // The state machine is told only about real changes, so a long production does not set the
    // same state again at every step.
    if (state != m_productionState)
    {
        m_productionState = state;
        static const dca::Key s_machine = dca::GetKey("production");
        AnimatorDispatch::Instance().SetState(id, s_machine, dca::GetKey(StateKeyName(state)),
                                              0.0f);
    }
}

// Compares what is needed with what is enabled and acts only on a difference, so it is cheap to
// call after any change.
void ProductionQueueExt::UpdateExecuteState()
{
    const Entity* rally = GetRallyTarget().GetEntity();
    // A rally entity of another owner keeps the step running even with an empty queue, because
    // Execute is what repeatedly checks whether that entity is still visible.
    const bool needed = (rally != nullptr && rally->GetOwnerID() != GetEntity().GetOwnerID()) ||
                        !GetQueued().empty() || m_rebuildPending || m_spawnerRebuildPending;
    EntityController& controller = GetController();
    if (needed == controller.IsExtensionExecuteEnabled(EXTID_ProductionQueue))
    {
        return;
    }
    if (needed)
    {
        // While the extension itself is disabled, the step is left off; a later call finds the
        // same difference and tries again.
        if (controller.IsEnabledExtension(EXTID_ProductionQueue))
        {
            controller.EnableExtensionExecute(EXTID_ProductionQueue);
        }
        return;
    }
    // Execute will not run again to report the end of production, so the animator gets the Off
    // state and the final progress here.
    SetProductionState(ProductionState_Off);
    controller.DisableExtensionExecute(EXTID_ProductionQueue);
}

// The order of the values is part of the checksum, and the pushed section has to be popped again
// so that later values are not filed under it.
void ProductionQueueExt::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("Type: ProductionQueueExt");
    static const Dictionary::Key s_original = keyedCRCEntry::s_dictionary.GetKey("OriginalOwnerID");
    static const Dictionary::Key s_future = keyedCRCEntry::s_dictionary.GetKey("FutureOwnerID");
    EntityExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    ProductionQueue::GetSyncToken(block);
    AddCRCValues(block, CRCField{s_original, m_originalOwnerID},
                 CRCField{s_future, m_futureOwnerID});
    PopCRCSection(block);
}

std::string ProductionQueueExt::GetDebugString() const
{
    std::string text = "ProductionQueueExt:\n";
    text += "ProductionState: ";
    text += StateName(m_productionState);
    text += "\n\nProduction Queue:\n";
    for (const ProductionQueueEntry& entry : GetQueued())
    {
        const PropertyBagGroup* blueprint =
            entry.item != nullptr ? entry.item->GetBlueprint() : nullptr;
        text += "> " + std::to_string(entry.itemId) + ": " +
                (blueprint != nullptr ? blueprint->GetFilename() : std::string("<null>")) + "\n";
    }
    return text;
}

uint32_t ProductionQueueExt::GetSaveVersion() const
{
    return kChunkVersion;
}

// PRDX is a folder holding the state chunk, the queue's own data and the rally target, in that
// order. LoadExt reads them in the same order, so a new field needs a matching read and a version
// it can be recognised by.
void ProductionQueueExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("PRDX", kChunkVersion);
    chunky.WriteDataChunk("PRDD", kStateVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteBool(m_rebuildPending);
    out.WriteInt32(m_productionState);
    out.WriteUInt32(m_futureOwnerID);
    out.WriteUInt32(m_originalOwnerID);
    out.WriteBool(m_spawnerRebuildPending);
    chunky.PopChunk();
    ProductionQueue::Save(chunky);
    chunky.WriteDataChunk("PRDT", kChunkVersion);
    // Packed into a buffer first, because the length has to be written ahead of the bytes. Only
    // the producer's own target is saved here, even when the common one is in use.
    std::vector<uint8_t> packed;
    base::ByteWriter writer(packed);
    m_rallyTarget.PackTarget(writer);
    chunky.GetAdapter().WriteUInt32(static_cast<uint32_t>(packed.size()));
    chunky.GetAdapter().WriteBytes(packed.data(), packed.size());
    chunky.PopChunk();
    // Closes the PRDX folder; the pop before it closed PRDT.
    chunky.PopChunk();
}

// Everything is read into locals and checked first, and the members are set only at the end, so a
// thrown exception leaves them at their former values.
bool ProductionQueueExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (version == 1)
    {
        return true;  // the stand-in extension of older saves kept nothing
    }
    if (version != kChunkVersion ||
        chunky.ReadFolderChunk("PRDX", kChunkVersion).GetVersion() != kChunkVersion)
    {
        throw fs::Chunky::Exception("PRDX: unknown version");
    }
    const uint32_t stateVersion = chunky.ReadDataChunk("PRDD", kStateVersion).GetVersion();
    if (stateVersion != kChunkVersion && stateVersion != kStateVersion)
    {
        throw fs::Chunky::Exception("PRDD: unknown version");
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const bool rebuild = in.ReadBool();
    const int32_t state = in.ReadInt32();
    const uint32_t future = in.ReadUInt32();
    const uint32_t original = in.ReadUInt32();
    // The && stops before ReadBool for version 2000, whose chunk ends without this value.
    const bool spawnerRebuild = stateVersion == kStateVersion && in.ReadBool();
    chunky.PopChunk();
    // Must precede the cast to ProductionState below: 0 to 2 pass, while -1 or 3 throws.
    if (state < ProductionState_Off || state > ProductionState_Upgrading)
    {
        throw fs::Chunky::Exception("PRDD: unknown production state");
    }
    SavedQueue queue = ProductionQueue::Read(chunky);
    if (chunky.ReadDataChunk("PRDT", kChunkVersion).GetVersion() != kChunkVersion)
    {
        throw fs::Chunky::Exception("PRDT: unknown version");
    }
    const uint32_t size = chunky.GetAdapter().ReadUInt32();
    // Checked before the buffer is allocated, so a damaged length cannot ask for a huge one: 64
    // passes, 65 throws.
    if (size > kMaxPackedTarget)
    {
        throw fs::Chunky::Exception("PRDT: rally target too long");
    }
    std::vector<uint8_t> packed(size);
    chunky.GetAdapter().ReadBytes(packed.data(), packed.size());
    base::ByteReader reader(packed);
    Target rally;
    if (!rally.UnpackTarget(reader))
    {
        throw fs::Chunky::Exception("PRDT: damaged rally target");
    }
    chunky.PopChunk();
    chunky.PopChunk();
    // From here on nothing is checked any more; the queue and the members are replaced together.
    ProductionQueue::Restore(std::move(queue));
    m_rebuildPending = rebuild;
    m_spawnerRebuildPending = spawnerRebuild;
    m_productionState = static_cast<ProductionState>(state);
    m_futureOwnerID = future;
    m_originalOwnerID = original;
    m_rallyTarget = rally;
    return true;
}
