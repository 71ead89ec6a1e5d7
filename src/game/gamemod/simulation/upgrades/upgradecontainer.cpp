/*
 * Tracks the upgrades of one owner (queued, completed and wargear ever applied), mirrors the first
 * two lists in the player's counts, and saves and restores them all. A queued entry also holds the
 * handles of two action groups in m_updater, which CanStart consults and RemoveQueued stops. The
 * usual path is CanApply, AddQueued, CanStart, StartWhileConstructing, then Complete, with Update
 * driving the groups in between. Loading has two steps: the Read methods fill a Saved, and Restore
 * puts it in place. An observer is told the running state after changes to the groups.
 */
#include "game/gamemod/simulation/upgrades/upgradecontainer.h"

#include <algorithm>

#include "engine/base/crc.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/player/playerupgrades.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/savedtarget.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/propertybags/upgradeextinfo.h"

namespace
{
// Gives null both for a null group and for one that is no upgrade, which is also how the load code
// spots stale references.
const UpgradeBag* Bag(const PropertyBagGroup* upgrade)
{
    return upgrade != nullptr ? Query<UpgradeBag>(*upgrade) : nullptr;
}

// The owner is the target of its own upgrade's actions. Other owner kinds and null pointers leave
// the target blank.
Target TargetOf(const ConstOwnerPointer& owner)
{
    Target target;
    switch (owner.GetKind())
    {
        case OwnerPointer::OP_Entity:
            if (owner.GetEntity() != nullptr)
            {
                target.SetEntity(*owner.GetEntity());
            }
            break;
        case OwnerPointer::OP_Squad:
            if (owner.GetSquad() != nullptr)
            {
                target.SetSquad(*owner.GetSquad());
            }
            break;
        case OwnerPointer::OP_Player:
            if (owner.GetPlayer() != nullptr)
            {
                target.SetPlayer(*owner.GetPlayer());
            }
            break;
        default:
            break;
    }
    return target;
}
}  // namespace

UpgradeContainer::UpgradeContainer(const ConstOwnerPointer& owner, uint32_t playerID)
    : m_owner(owner), m_playerID(playerID)
{
}

// Lowers the player's counts by what the lists still hold. FindPlayer gives null without a world,
// which makes this harmless at teardown.
UpgradeContainer::~UpgradeContainer()
{
    UpdatePlayerCounts(false);
}

// Looked up anew on each call instead of keeping a pointer, because the player may go before the
// container does.
PlayerUpgrades* UpgradeContainer::FindPlayer() const
{
    return g_World != nullptr && m_playerID != ::Player::InvalidID
               ? PlayerUpgrades::Of(g_World->GetPlayerFromID(m_playerID))
               : nullptr;
}

// Leaves the lists alone: the caller changes its list and calls this once per entry added or
// removed, or the player's counts drift from the lists.
void UpgradeContainer::Adjust(const PropertyBagGroup* upgrade, bool completed, bool raise) const
{
    if (PlayerUpgrades* player = FindPlayer(); player != nullptr && upgrade != nullptr)
    {
        player->AdjustUpgradeCount(upgrade->GetID(), completed, raise);
    }
}

void UpgradeContainer::UpdatePlayerCounts(bool raise) const
{
    for (const QueuedUpgrade& entry : m_queued)
    {
        Adjust(entry.upgrade, false, raise);
    }
    for (const PropertyBagGroup* upgrade : m_completed)
    {
        Adjust(upgrade, true, raise);
    }
}

// Lowering must come before the id changes, or the new player would lose counts that the old one
// was given.
void UpgradeContainer::SetOwnerPlayer(uint32_t playerID)
{
    UpdatePlayerCounts(false);
    m_playerID = playerID;
    UpdatePlayerCounts(true);
}

size_t UpgradeContainer::CountQueued(const PropertyBagGroup* upgrade) const
{
    return static_cast<size_t>(std::count_if(m_queued.begin(), m_queued.end(),
                                             [upgrade](const QueuedUpgrade& entry)
                                             { return entry.upgrade == upgrade; }));
}

size_t UpgradeContainer::CountUpgrade(const PropertyBagGroup* upgrade) const
{
    return static_cast<size_t>(std::count(m_completed.begin(), m_completed.end(), upgrade));
}

// Reads the list of wargear ever applied, not the completed one, so wargear that was swapped out
// still counts.
bool UpgradeContainer::IsWargearOwned(const PropertyBagGroup* upgrade) const
{
    const UpgradeBag* bag = Bag(upgrade);
    return bag != nullptr && bag->multiplayerUsage == UpgradeBag::MU_Wargear &&
           std::find(m_ownedWargear.begin(), m_ownedWargear.end(), upgrade) != m_ownedWargear.end();
}

// Finds the container whose completed upgrades count towards the local limit: this one, or the
// player's own for OT_Player. Null, for a missing player or another owner type, makes
// CheckLocalLimit refuse.
const UpgradeContainer* UpgradeContainer::FindDesignatedContainer(int32_t ownerType) const
{
    switch (ownerType)
    {
        case UpgradeBag::OT_None:
        case UpgradeBag::OT_Self:
            return this;
        case UpgradeBag::OT_Player:
        {
            PlayerUpgrades* player = FindPlayer();
            return player != nullptr ? &player->GetUpgrades() : nullptr;
        }
        default:
            return nullptr;
    }
}

// The completed part comes from the designated container, the queued part from the caller. With a
// limit of 2, one completed and none queued pass (1 < 2), while one completed and one queued do
// not (2 < 2).
bool UpgradeContainer::CheckLocalLimit(const PropertyBagGroup* upgrade, const UpgradeBag& bag,
                                       std::optional<size_t> producerQueued) const
{
    if (bag.localMaxLimit == 0)
    {
        return true;
    }
    const UpgradeContainer* designated = FindDesignatedContainer(bag.ownerType);
    // An unknown queued number refuses a limited upgrade instead of counting as zero. An unlimited
    // one has already passed above.
    if (designated == nullptr || !producerQueued.has_value())
    {
        return false;
    }
    return static_cast<int64_t>(designated->CountUpgrade(upgrade) + *producerQueued) <
           bag.localMaxLimit;
}

// Reads only, and the first failing check decides. producerQueued serves the local limit alone;
// the slot and wargear checks further down count this container's own queue.
int32_t UpgradeContainer::CanApply(const PropertyBagGroup* upgrade,
                                   std::optional<size_t> producerQueued) const
{
    const UpgradeBag* bag = Bag(upgrade);
    if (bag == nullptr || m_owner.GetKind() == OwnerPointer::OP_None)
    {
        return kNoValidOwner;
    }
    if (!CheckLocalLimit(upgrade, *bag, producerQueued))
    {
        return kLimitReached;
    }
    if (bag->globalMaxLimit > 0)
    {
        const PlayerUpgrades* player = FindPlayer();
        // Without a player the global limit cannot be checked, so the upgrade is refused. The sum
        // excludes the new upgrade, hence >=: a limit of 3 refuses at two completed and one
        // queued.
        if (player == nullptr ||
            static_cast<int64_t>(player->GetUpgradeCount(upgrade->GetID(), true)) +
                    player->GetUpgradeCount(upgrade->GetID(), false) >=
                bag->globalMaxLimit)
        {
            return kLimitReached;
        }
    }
    // An entity's upgrades take slots of their kind.
    if (m_owner.GetKind() == OwnerPointer::OP_Entity)
    {
        const Entity* entity = m_owner.GetEntity();
        const UpgradeExtInfo* info = entity != nullptr && entity->GetBlueprint() != nullptr
                                         ? QueryUpgradeExtInfo(*entity->GetBlueprint())
                                         : nullptr;
        // Starts from the "no kind" value, so an owner without entity, blueprint or upgrade
        // extension is refused just like an upgrade that fits no slot kind.
        const size_t kind =
            info != nullptr ? info->FindSlotKind(upgrade) : UpgradeExtInfo::kSlotKindCount;
        if (kind >= UpgradeExtInfo::kSlotKindCount)
        {
            return kLimitReached;
        }
        const int32_t slots = info->slotKinds[kind].slots;
        // Completed and queued upgrades both hold slots: with three slots, two completed and one
        // queued leave no room.
        if (slots != UpgradeExtInfo::kUnlimited &&
            static_cast<int64_t>(SlotKindUsage(*info, kind)) >= slots)
        {
            return kLimitReached;
        }
    }
    // Actions that cannot run on the owner (an item it has no room for) refuse the upgrade: the
    // list that fails tells whether the owner is refused (11) or the upgrade is unavailable.
    for (const ActionList* list : {&bag->actions, &bag->whileConstructingActions})
    {
        if (!CheckActionListExecutable(*list, m_owner, OwnerAsTarget(m_owner)))
        {
            // The answer when the failing list sets nothing: 2 leads to kNotAvailable, and only a
            // 1 gives kLimitReached.
            int32_t refused = 2;
            GatherFirstFromActionList(*list, m_owner, AQ_Refusal, &refused);
            return refused == 1 ? kLimitReached : kNotAvailable;
        }
    }
    // One queued entry at a time for these two usages. Completed ones are not looked at, so owned
    // wargear can be bought again.
    if ((bag->multiplayerUsage == UpgradeBag::MU_Wargear ||
         bag->multiplayerUsage == UpgradeBag::MU_Squad) &&
        CountQueued(upgrade) > 0)
    {
        return kLimitReached;
    }
    return kAllowed;
}

// Counts entries, not distinct upgrades: one queued twice takes two slots.
size_t UpgradeContainer::SlotKindUsage(const UpgradeExtInfo& info, size_t kind) const
{
    if (kind >= UpgradeExtInfo::kSlotKindCount)
    {
        return 0;
    }
    auto inKind = [&](const PropertyBagGroup* upgrade)
    { return info.FindSlotKind(upgrade) == kind; };
    return static_cast<size_t>(std::count_if(m_completed.begin(), m_completed.end(), inKind) +
                               std::count_if(m_queued.begin(), m_queued.end(),
                                             [&](const QueuedUpgrade& entry)
                                             { return inKind(entry.upgrade); }));
}

// Does not check limits; the caller asks CanApply first. Null is refused because GetSyncToken
// calls GetID on the entries without a test.
void UpgradeContainer::AddQueued(const PropertyBagGroup* upgrade)
{
    if (upgrade == nullptr)
    {
        return;
    }
    // A handle of -1 means no group. An upgrade without a bag is queued with both at -1, and
    // IsGroupReady then does not hold it back.
    QueuedUpgrade entry{upgrade, -1, -1};
    if (const UpgradeBag* bag = Bag(upgrade))
    {
        const Target target = TargetOf(m_owner);
        // Both lists get a group already while queued. The handles must stay with the entry, as
        // they are the only link from it to its groups when they are to be stopped.
        entry.queuedHandle = m_updater.AddQueuedActionList(bag->actions, target, m_owner);
        entry.whileConstructingHandle =
            m_updater.AddQueuedActionList(bag->whileConstructingActions, target, m_owner);
    }
    m_queued.push_back(entry);
    Adjust(upgrade, false, true);
    TellRunning();
}

void UpgradeContainer::StopGroup(int32_t handle)
{
    if (handle != -1)
    {
        m_updater.StopGroup(handle);
    }
}

// Takes out the first matching entry together with its own two groups; another entry of the same
// upgrade keeps its groups.
void UpgradeContainer::RemoveQueued(const PropertyBagGroup* upgrade)
{
    const auto at =
        std::find_if(m_queued.begin(), m_queued.end(),
                     [upgrade](const QueuedUpgrade& entry) { return entry.upgrade == upgrade; });
    if (at == m_queued.end())
    {
        return;
    }
    // Copied because the erase invalidates the iterator, and the handles are still needed
    // afterwards.
    const QueuedUpgrade entry = *at;
    m_queued.erase(at);
    StopGroup(entry.queuedHandle);
    StopGroup(entry.whileConstructingHandle);
    Adjust(upgrade, false, false);
    TellRunning();
}

// An upgrade that was not queued is applied as well, since RemoveQueued then does nothing. One
// without a bag, or a container without an owner, returns before the queue is touched.
void UpgradeContainer::ApplyUpgrade(const PropertyBagGroup* upgrade)
{
    const UpgradeBag* bag = Bag(upgrade);
    if (bag == nullptr || m_owner.GetKind() == OwnerPointer::OP_None)
    {
        return;
    }
    // Also stops the entry's groups, among them the one begun by StartWhileConstructing, before
    // the upgrade's final actions run.
    RemoveQueued(upgrade);
    // Run directly and not through m_updater, so no handle is kept and RemoveUpgrade has nothing
    // to stop.
    ExecuteActionList(ActionExecuteContext(), bag->actions, m_owner, TargetOf(m_owner), 3);
    if (bag->multiplayerUsage == UpgradeBag::MU_Wargear)
    {
        // Makes room for the new wargear, one per kind. The upgrade itself matches if it was
        // completed before, so a re-equip ends with a single entry. What is swapped out stays in
        // m_ownedWargear.
        for (auto at = m_completed.begin(); at != m_completed.end();)
        {
            const UpgradeBag* other = Bag(*at);
            if (other != nullptr && other->multiplayerUsage == UpgradeBag::MU_Wargear &&
                other->wargearKind == bag->wargearKind)
            {
                Adjust(*at, true, false);
                at = m_completed.erase(at);
            }
            else
            {
                ++at;
            }
        }
        // Kept free of duplicates; ReadSavedUpgrades refuses a saved owned list that names an
        // upgrade twice.
        if (std::find(m_ownedWargear.begin(), m_ownedWargear.end(), upgrade) ==
            m_ownedWargear.end())
        {
            m_ownedWargear.push_back(upgrade);
        }
    }
    // An upgrade of OT_None has had its effect by now but leaves no entry, so it takes no slot and
    // is not saved as completed.
    if (bag->ownerType != UpgradeBag::OT_None)
    {
        m_completed.push_back(upgrade);
        Adjust(upgrade, true, true);
    }
}

bool UpgradeContainer::IsGroupReady(int32_t handle) const
{
    return handle == -1 || m_updater.IsGroupAlive(handle, 1);
}

// Judges the first queued entry, the same one that StartWhileConstructing and RemoveQueued pick.
// Both of its groups have to be ready.
bool UpgradeContainer::CanStart(const PropertyBagGroup* upgrade) const
{
    const auto at =
        std::find_if(m_queued.begin(), m_queued.end(),
                     [upgrade](const QueuedUpgrade& entry) { return entry.upgrade == upgrade; });
    return upgrade != nullptr && at != m_queued.end() && IsGroupReady(at->queuedHandle) &&
           IsGroupReady(at->whileConstructingHandle);
}

bool UpgradeContainer::IsReequip(const PropertyBagGroup* upgrade) const
{
    const UpgradeBag* bag = Bag(upgrade);
    return bag != nullptr && bag->multiplayerUsage == UpgradeBag::MU_Wargear &&
           IsWargearOwned(upgrade);
}

// Swaps the group made at queueing for one added with AddActionList. Its handle goes back into the
// entry, so that cancelling or applying the upgrade stops it.
void UpgradeContainer::StartWhileConstructing(const PropertyBagGroup* upgrade)
{
    const UpgradeBag* bag = Bag(upgrade);
    const auto at =
        std::find_if(m_queued.begin(), m_queued.end(),
                     [upgrade](const QueuedUpgrade& entry) { return entry.upgrade == upgrade; });
    if (bag == nullptr || at == m_queued.end() || m_owner.GetKind() == OwnerPointer::OP_None)
    {
        return;
    }
    // Must come before the handle is overwritten, or nothing could stop the old group through this
    // entry any more.
    StopGroup(at->whileConstructingHandle);
    at->whileConstructingHandle =
        m_updater.AddActionList(bag->whileConstructingActions, m_owner, TargetOf(m_owner),
                                DefaultActionExecuteContext(), 3);
    TellRunning();
}

// Tells the observer afterwards, because the groups' state may have changed in the update.
void UpgradeContainer::Update()
{
    m_updater.Update();
    TellRunning();
}

// Reports the state on each call, changed or not, so the observer must cope with hearing the same
// value again.
void UpgradeContainer::TellRunning() const
{
    if (m_observer)
    {
        m_observer(IsRunning());
    }
}

// Announces first and applies second: a listener that reads this container finds the upgrade still
// queued. Whether it could start is not checked here.
void UpgradeContainer::Complete(const Player* player, const PropertyBagGroup* upgrade, bool flag)
{
    if (GameEventSys* events = GameEventSys::Instance())
    {
        events->SendEvent(
            UpgradeGameEvent(GameEventSys::GE_UpgradeComplete, player, m_owner, upgrade, flag));
    }
    ApplyUpgrade(upgrade);
}

// Wargear removed here stays owned, so buying it again is still a re-equip.
void UpgradeContainer::RemoveUpgrade(const PropertyBagGroup* upgrade)
{
    const auto at = std::find(m_completed.begin(), m_completed.end(), upgrade);
    if (at == m_completed.end())
    {
        return;
    }
    m_completed.erase(at);
    Adjust(upgrade, true, false);
}

// Ids are folded in list order, so order matters as well as content. The sizes go in first to tell
// the lists apart: A queued with B completed would otherwise fold the same ids as A and B both
// completed. The group handles are not part of the token.
void UpgradeContainer::GetSyncToken(CRCBlock& block) const
{
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_section = key("Type: UpgradeContainer");
    static const Dictionary::Key s_player = key("Player");
    static const Dictionary::Key s_queued = key("UpgradesQueued");
    static const Dictionary::Key s_completed = key("UpgradesCompleted");
    PushCRCSection(block, s_section);
    if (FindPlayer() != nullptr)
    {
        AddCRCValue(block, s_player, m_playerID);
    }
    AddCRCValues(block, CRCField{s_queued, static_cast<uint32_t>(m_queued.size())},
                 CRCField{s_completed, static_cast<uint32_t>(m_completed.size())});
    for (const QueuedUpgrade& entry : m_queued)
    {
        const uint32_t id = entry.upgrade->GetID();
        block.FoldBytes(&id, sizeof(id));
    }
    for (const PropertyBagGroup* upgrade : m_completed)
    {
        const uint32_t id = upgrade->GetID();
        block.FoldBytes(&id, sizeof(id));
    }
    PopCRCSection(block);
}

// Shows the handle of the queued group only, not that of the while-constructing one.
std::string UpgradeContainer::GetDebugString() const
{
    // "passed" when the upgrade's requirements hold for the owner (or it has no bag).
    const auto prereqs = [this](const PropertyBagGroup* upgrade)
    {
        const UpgradeBag* bag = Bag(upgrade);
        const bool passed =
            bag == nullptr || CheckPrerequisiteListForOwner(bag->requirements, upgrade, m_owner,
                                                            Prerequisite::kReasonUsage);
        return std::string(" Prereqs: ") + (passed ? "passed" : "un-satisfied") + "\n";
    };
    const auto name = [](const PropertyBagGroup* upgrade)
    { return upgrade != nullptr ? upgrade->GetFilename() : std::string("<null>"); };
    std::string text = "Queued Upgrades:\n";
    for (const QueuedUpgrade& entry : m_queued)
    {
        text += "> " + std::to_string(entry.queuedHandle) + ": " + name(entry.upgrade) +
                prereqs(entry.upgrade);
    }
    text += "Completed Upgrades:\n";
    for (const PropertyBagGroup* upgrade : m_completed)
    {
        text += "> " + name(upgrade) + prereqs(upgrade);
    }
    return text;
}

namespace
{
// Group reference and the two handles.
constexpr uint64_t kSavedQueuedBytes = kSavedGroupRefBytes + 8;
// Saves run on the simulation thread, one at a time.
uint32_t s_savedQueues = 0;
uint32_t s_savedQueued = 0;
}  // namespace

uint32_t UpgradeContainer::GetSavedQueueCount()
{
    return s_savedQueues;
}

uint32_t UpgradeContainer::GetSavedQueuedCount()
{
    return s_savedQueued;
}

// Writes the number of entries, the entries, then the updater's groups inside the same chunk.
// ReadQueue depends on this order.
void UpgradeContainer::Save(fs::Chunky& chunky) const
{
    // The counters add up over saves, and empty queues are left out: a queue of three adds 1 to
    // the first and 3 to the second.
    if (!m_queued.empty())
    {
        ++s_savedQueues;
        s_savedQueued += static_cast<uint32_t>(m_queued.size());
    }
    chunky.WriteDataChunk("UPGQ", kSaveVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(static_cast<uint32_t>(m_queued.size()));
    // A group that runs but has nothing a save keeps comes back as no group, so the upgrade
    // is not held back for want of it; a group that ended keeps its handle and still holds it.
    const auto saved = [this](int32_t handle)
    {
        for (const ActionGroup& group : m_updater.GetGroups())
        {
            if (group.handle == handle)
            {
                // One action with a saved source is enough to keep the handle. A group with no
                // actions at all gives -1.
                const bool kept = std::any_of(group.actions.begin(), group.actions.end(),
                                              [](const std::unique_ptr<Action>& action)
                                              { return action->GetSavedSource() != nullptr; });
                return kept ? handle : -1;
            }
        }
        // No group has this handle: it is -1 already or its group has ended, and it is written as
        // it stands.
        return handle;
    };
    for (const QueuedUpgrade& entry : m_queued)
    {
        WriteSavedGroupRef(out, entry.upgrade);
        out.WriteInt32(saved(entry.queuedHandle));
        out.WriteInt32(saved(entry.whileConstructingHandle));
    }
    m_updater.Save(chunky);
    chunky.PopChunk();
}

namespace
{
// Saved upgrade references that still name upgrade blueprints; refused (as the others) when a
// list that names each upgrade once names one twice.
std::vector<const PropertyBagGroup*> ReadSavedUpgrades(fs::Chunky& chunky, const char* chunk,
                                                       const char* what, bool eachOnce)
{
    // The count is read against the entry size and a cap before any memory is reserved for it.
    const uint32_t count =
        ReadSavedCount(chunky, kSavedGroupRefBytes, UpgradeContainer::kMaxSavedCompleted, what);
    std::vector<const PropertyBagGroup*> upgrades;
    upgrades.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const PropertyBagGroup* upgrade = ReadSavedGroupRef(chunky.GetAdapter());
        // The reference has been read by now, so skipping it leaves the stream at the next one.
        // The result can be shorter than the saved count.
        if (Bag(upgrade) == nullptr)
        {
            dbTracef("GAME -- UpgradeContainer: a saved %s is no upgrade blueprint; left out",
                     what);
            continue;
        }
        // Only for lists that must be unique. Completed upgrades may repeat, since the same one
        // can be applied more than once.
        if (eachOnce && std::find(upgrades.begin(), upgrades.end(), upgrade) != upgrades.end())
        {
            throw fs::Chunky::Exception(std::string(chunk) + ": " + what + " named twice");
        }
        upgrades.push_back(upgrade);
    }
    return upgrades;
}

void WriteSavedUpgrades(fs::ByteStreamAdapter& out,
                        const std::vector<const PropertyBagGroup*>& list)
{
    out.WriteUInt32(static_cast<uint32_t>(list.size()));
    for (const PropertyBagGroup* upgrade : list)
    {
        WriteSavedGroupRef(out, upgrade);
    }
}
}  // namespace

// Both lists share one chunk, completed first; ReadCompleted takes them in that order.
void UpgradeContainer::SaveCompleted(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("UPGC", kCompletedSaveVersion);
    WriteSavedUpgrades(chunky.GetAdapter(), m_completed);
    WriteSavedUpgrades(chunky.GetAdapter(), m_ownedWargear);
    chunky.PopChunk();
}

// Writes the wargear list alone, for a load that leaves the completed upgrades as they are.
void UpgradeContainer::SaveOwnedWargear(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("UPGW", kOwnedWargearSaveVersion);
    WriteSavedUpgrades(chunky.GetAdapter(), m_ownedWargear);
    chunky.PopChunk();
}

// Fills `saved` and leaves the container's own queue and groups alone, so an exception on the way
// does not leave it half loaded.
void UpgradeContainer::ReadQueue(fs::Chunky& chunky, Saved& saved)
{
    if (chunky.ReadDataChunk("UPGQ", kSaveVersion).GetVersion() != kSaveVersion)
    {
        throw fs::Chunky::Exception("UPGQ: unknown version");
    }
    const uint32_t count =
        ReadSavedCount(chunky, kSavedQueuedBytes, kMaxSavedQueued, "queued upgrades");
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    saved.queued.clear();
    saved.queued.reserve(count);
    // Every group an entry names was taken for it alone: a handle named twice would let one
    // entry's removal stop the other's group.
    std::vector<int32_t> handles;
    const auto readHandle = [&]()
    {
        const int32_t handle = in.ReadInt32();
        // -1 may appear any number of times, as it names no group. A -2, or a 5 that an earlier
        // entry already used, ends the load.
        if (handle < -1 ||
            (handle != -1 && std::find(handles.begin(), handles.end(), handle) != handles.end()))
        {
            throw fs::Chunky::Exception("UPGQ: a group handle " + std::to_string(handle) +
                                        " that is negative or named twice");
        }
        if (handle != -1)
        {
            handles.push_back(handle);
        }
        return handle;
    };
    for (uint32_t i = 0; i < count; ++i)
    {
        QueuedUpgrade entry;
        entry.upgrade = ReadSavedGroupRef(in);
        entry.queuedHandle = readHandle();
        entry.whileConstructingHandle = readHandle();
        // Tested after both handles are read, so the stream stays in step. The skipped entry's
        // handles still count when later ones are checked for repeats.
        if (Bag(entry.upgrade) == nullptr)
        {
            dbTracef(
                "GAME -- UpgradeContainer: a saved queued upgrade is no upgrade blueprint; "
                "left out");
            continue;
        }
        saved.queued.push_back(entry);
    }
    saved.groups.Load(chunky);
    chunky.PopChunk();
    // Set last, so Restore ignores a queue whose reading broke off.
    saved.hasQueue = true;
}

// Works on locals and hands them over once the chunk is closed; if reading fails, `saved` keeps
// what it had.
void UpgradeContainer::ReadCompleted(fs::Chunky& chunky, Saved& saved)
{
    if (chunky.ReadDataChunk("UPGC", kCompletedSaveVersion).GetVersion() != kCompletedSaveVersion)
    {
        throw fs::Chunky::Exception("UPGC: unknown version");
    }
    std::vector<const PropertyBagGroup*> completed =
        ReadSavedUpgrades(chunky, "UPGC", "completed upgrade", false);
    std::vector<const PropertyBagGroup*> owned =
        ReadSavedUpgrades(chunky, "UPGC", "owned wargear", true);
    chunky.PopChunk();
    saved.completed = std::move(completed);
    saved.ownedWargear = std::move(owned);
    saved.hasCompleted = true;
    saved.hasOwnedWargear = true;
}

// Sets only the wargear flag, so Restore leaves the completed upgrades and the player's counts
// untouched.
void UpgradeContainer::ReadOwnedWargear(fs::Chunky& chunky, Saved& saved)
{
    if (chunky.ReadDataChunk("UPGW", kOwnedWargearSaveVersion).GetVersion() !=
        kOwnedWargearSaveVersion)
    {
        throw fs::Chunky::Exception("UPGW: unknown version");
    }
    std::vector<const PropertyBagGroup*> owned =
        ReadSavedUpgrades(chunky, "UPGW", "owned wargear", true);
    chunky.PopChunk();
    saved.ownedWargear = std::move(owned);
    saved.hasOwnedWargear = true;
}

// Replaces just the parts that were read. The upgrades' actions are not run again here, only the
// lists, counts and groups are put back.
void UpgradeContainer::Restore(Saved& saved)
{
    if (saved.hasQueue)
    {
        // The old entries' counts come off before the list is replaced and the new ones go on
        // after. Two queued before and three saved give two lowers and three raises, a net gain of
        // one.
        for (const QueuedUpgrade& entry : m_queued)
        {
            Adjust(entry.upgrade, false, false);
        }
        m_queued = std::move(saved.queued);
        for (const QueuedUpgrade& entry : m_queued)
        {
            Adjust(entry.upgrade, false, true);
        }
        // Has to go along with the entries, whose handles name groups in this saved set.
        m_updater.TakeGroupsFrom(saved.groups);
    }
    if (saved.hasCompleted)
    {
        for (const PropertyBagGroup* upgrade : m_completed)
        {
            Adjust(upgrade, true, false);
        }
        m_completed = std::move(saved.completed);
        for (const PropertyBagGroup* upgrade : m_completed)
        {
            Adjust(upgrade, true, true);
        }
    }
    if (saved.hasOwnedWargear)
    {
        m_ownedWargear = std::move(saved.ownedWargear);
    }
    // Restoring the same Saved twice would otherwise put its moved-from lists over the good ones.
    saved.hasQueue = saved.hasCompleted = saved.hasOwnedWargear = false;
    TellRunning();
}

// Restores the queue and its groups only. ReadQueue throws before Restore is reached, so a bad
// chunk leaves the present queue in place.
void UpgradeContainer::Load(fs::Chunky& chunky)
{
    Saved saved;
    ReadQueue(chunky, saved);
    Restore(saved);
}
