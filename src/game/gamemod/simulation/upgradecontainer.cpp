/*
 * Tracks the upgrades of one owner in three lists (queued, completed and wargear ever applied) and
 * mirrors the first two in the player's upgrade counts. CanApply answers whether an upgrade fits
 * the limits, but AddQueued and ApplyUpgrade do not ask it, so the caller has to. The usual path
 * is AddQueued, StartWhileConstructing, then Complete, which announces the upgrade and hands it to
 * ApplyUpgrade to move it from queue to completed. Each change of the queued or completed list is
 * paired with one Adjust in the same direction.
 */
#include "game/gamemod/simulation/upgradecontainer.h"

#include <algorithm>

#include "engine/base/crc.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/actions/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/actioninfo.h"
#include "game/gamemod/simulation/gameeventsys.h"
#include "game/gamemod/simulation/modgameevents.h"
#include "game/gamemod/simulation/playerupgrades.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/propertybags/upgradeextinfo.h"

namespace
{
// A null group and a group without an upgrade bag both give null, so callers need one test for
// both.
const UpgradeBag* Bag(const PropertyBagGroup* upgrade)
{
    return upgrade != nullptr ? Query<UpgradeBag>(*upgrade) : nullptr;
}

// Makes the owner the target of its own upgrade's actions. The target stays blank for an owner
// kind not listed or a null pointer.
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

UpgradeContainer::~UpgradeContainer()
{
    UpdatePlayerCounts(false);
}

PlayerUpgrades* UpgradeContainer::FindPlayer() const
{
    return g_World != nullptr && m_playerID != ::Player::InvalidID
               ? PlayerUpgrades::Of(g_World->GetPlayerFromID(m_playerID))
               : nullptr;
}

// Moves the player's count only, not the lists. A list change without its Adjust would make a
// later UpdatePlayerCounts(false) take off more or less than was added.
void UpgradeContainer::Adjust(const PropertyBagGroup* upgrade, bool completed, bool raise) const
{
    if (PlayerUpgrades* player = FindPlayer(); player != nullptr && upgrade != nullptr)
    {
        player->AdjustUpgradeCount(upgrade->GetID(), completed, raise);
    }
}

// Goes entry by entry, so an upgrade queued twice moves the queued count twice.
void UpgradeContainer::UpdatePlayerCounts(bool raise) const
{
    for (const PropertyBagGroup* upgrade : m_queued)
    {
        Adjust(upgrade, false, raise);
    }
    for (const PropertyBagGroup* upgrade : m_completed)
    {
        Adjust(upgrade, true, raise);
    }
}

// The counts must come off while m_playerID still names the old player. With two queued and one
// completed, the old player is lowered three times and the new one raised three times.
void UpgradeContainer::SetOwnerPlayer(uint32_t playerID)
{
    UpdatePlayerCounts(false);
    m_playerID = playerID;
    UpdatePlayerCounts(true);
}

size_t UpgradeContainer::CountQueued(const PropertyBagGroup* upgrade) const
{
    return static_cast<size_t>(std::count(m_queued.begin(), m_queued.end(), upgrade));
}

size_t UpgradeContainer::CountUpgrade(const PropertyBagGroup* upgrade) const
{
    return static_cast<size_t>(std::count(m_completed.begin(), m_completed.end(), upgrade));
}

// Being owned outlasts being completed: swapped-out or removed wargear stays in m_ownedWargear.
bool UpgradeContainer::IsWargearOwned(const PropertyBagGroup* upgrade) const
{
    const UpgradeBag* bag = Bag(upgrade);
    return bag != nullptr && bag->multiplayerUsage == UpgradeBag::MU_Wargear &&
           std::find(m_ownedWargear.begin(), m_ownedWargear.end(), upgrade) != m_ownedWargear.end();
}

// Changes nothing. The checks run in order and the first that fails gives the answer.
int32_t UpgradeContainer::CanApply(const PropertyBagGroup* upgrade) const
{
    const UpgradeBag* bag = Bag(upgrade);
    if (bag == nullptr || m_owner.GetKind() == OwnerPointer::OP_None)
    {
        return kNoValidOwner;
    }
    // A limit of 0 means none. The new upgrade is not counted yet, hence >=: with a limit of 2,
    // one completed and one queued already refuse a third.
    if (bag->localMaxLimit > 0 &&
        static_cast<int64_t>(CountUpgrade(upgrade) + CountQueued(upgrade)) >= bag->localMaxLimit)
    {
        return kLimitReached;
    }
    if (bag->globalMaxLimit > 0)
    {
        const PlayerUpgrades* player = FindPlayer();
        // A global limit cannot be checked without a player, so the upgrade is refused rather than
        // let through.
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
        // A missing entity, blueprint or upgrade extension ends up as kSlotKindCount, the same as
        // an upgrade of no kind, and is refused below.
        const size_t kind =
            info != nullptr ? info->FindSlotKind(upgrade) : UpgradeExtInfo::kSlotKindCount;
        if (kind >= UpgradeExtInfo::kSlotKindCount)
        {
            return kLimitReached;
        }
        const int32_t slots = info->slotKinds[kind].slots;
        if (slots != UpgradeExtInfo::kUnlimited &&
            static_cast<int64_t>(SlotKindUsage(*info, kind)) >= slots)
        {
            return kLimitReached;
        }
    }
    // Looks at the queue alone, so wargear that is already completed does not stop a re-equip
    // here.
    if ((bag->multiplayerUsage == UpgradeBag::MU_Wargear ||
         bag->multiplayerUsage == UpgradeBag::MU_Squad) &&
        CountQueued(upgrade) > 0)
    {
        return kLimitReached;
    }
    return kAllowed;
}

size_t UpgradeContainer::SlotKindUsage(const UpgradeExtInfo& info, size_t kind) const
{
    if (kind >= UpgradeExtInfo::kSlotKindCount)
    {
        return 0;
    }
    auto inKind = [&](const PropertyBagGroup* upgrade)
    { return info.FindSlotKind(upgrade) == kind; };
    return static_cast<size_t>(std::count_if(m_completed.begin(), m_completed.end(), inKind) +
                               std::count_if(m_queued.begin(), m_queued.end(), inKind));
}

// Duplicates are kept as separate entries. Null is turned away because GetSyncToken calls GetID on
// the entries without a test.
void UpgradeContainer::AddQueued(const PropertyBagGroup* upgrade)
{
    if (upgrade == nullptr)
    {
        return;
    }
    m_queued.push_back(upgrade);
    Adjust(upgrade, false, true);
}

// The early return also keeps the player's count from being lowered for an upgrade that was not
// queued, which ApplyUpgrade relies on when it is called directly.
void UpgradeContainer::RemoveQueued(const PropertyBagGroup* upgrade)
{
    const auto at = std::find(m_queued.begin(), m_queued.end(), upgrade);
    if (at == m_queued.end())
    {
        return;
    }
    m_queued.erase(at);
    Adjust(upgrade, false, false);
}

// The bag and owner are tested before the queue is touched, so a refused upgrade stays queued.
void UpgradeContainer::ApplyUpgrade(const PropertyBagGroup* upgrade)
{
    const UpgradeBag* bag = Bag(upgrade);
    if (bag == nullptr || m_owner.GetKind() == OwnerPointer::OP_None)
    {
        return;
    }
    RemoveQueued(upgrade);
    // At this point the upgrade is out of the queue and not yet among the completed, so actions
    // that look at this container find it in neither.
    ExecuteActionList(ActionExecuteContext(), bag->actions, m_owner, TargetOf(m_owner), 3);
    if (bag->multiplayerUsage == UpgradeBag::MU_Wargear)
    {
        // An earlier completion of this same upgrade matches too, so re-equipping leaves one
        // entry, not two. If A is completed and B of the same kind is applied, A leaves
        // m_completed but stays owned, and B enters both lists.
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
        if (std::find(m_ownedWargear.begin(), m_ownedWargear.end(), upgrade) ==
            m_ownedWargear.end())
        {
            m_ownedWargear.push_back(upgrade);
        }
    }
    // With OT_None the actions have run but nothing is recorded, so the upgrade takes no slot and
    // adds nothing to later limit checks.
    if (bag->ownerType != UpgradeBag::OT_None)
    {
        m_completed.push_back(upgrade);
        Adjust(upgrade, true, true);
    }
}

bool UpgradeContainer::CanStart(const PropertyBagGroup* upgrade) const
{
    return upgrade != nullptr && CountQueued(upgrade) > 0;
}

bool UpgradeContainer::IsReequip(const PropertyBagGroup* upgrade) const
{
    const UpgradeBag* bag = Bag(upgrade);
    return bag != nullptr && bag->multiplayerUsage == UpgradeBag::MU_Wargear &&
           IsWargearOwned(upgrade);
}

void UpgradeContainer::StartWhileConstructing(const PropertyBagGroup* upgrade) const
{
    const UpgradeBag* bag = Bag(upgrade);
    if (bag != nullptr && m_owner.GetKind() != OwnerPointer::OP_None)
    {
        ExecuteActionList(ActionExecuteContext(), bag->whileConstructingActions, m_owner,
                          TargetOf(m_owner), 3);
    }
}

// The event goes out first, so a listener that reads this container still finds the upgrade
// queued. Neither CanStart nor the limits are checked here.
void UpgradeContainer::Complete(const Player* player, const PropertyBagGroup* upgrade, bool flag)
{
    if (GameEventSys* events = GameEventSys::Instance())
    {
        events->SendEvent(
            UpgradeGameEvent(GameEventSys::GE_UpgradeComplete, player, m_owner, upgrade, flag));
    }
    ApplyUpgrade(upgrade);
}

// Removed wargear stays owned, so IsReequip still holds for it.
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

// The ids are folded in list order, so the same upgrades completed in another order give another
// token. The two sizes tell the lists apart: one queued and one completed would otherwise fold the
// same ids as two completed.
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
    AddCRCValue(block, s_queued, static_cast<uint32_t>(m_queued.size()));
    AddCRCValue(block, s_completed, static_cast<uint32_t>(m_completed.size()));
    for (const std::vector<const PropertyBagGroup*>* list : {&m_queued, &m_completed})
    {
        for (const PropertyBagGroup* upgrade : *list)
        {
            const uint32_t id = upgrade->GetID();
            CRC::AddUInt32(&id, block.GetCRC());
        }
    }
    PopCRCSection(block);
}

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
    // The container keeps no running groups of its own: every queued entry shows handle -1.
    std::string text = "Queued Upgrades:\n";
    for (const PropertyBagGroup* upgrade : m_queued)
    {
        text += "> -1: " + name(upgrade) + prereqs(upgrade);
    }
    text += "Completed Upgrades:\n";
    for (const PropertyBagGroup* upgrade : m_completed)
    {
        text += "> " + name(upgrade) + prereqs(upgrade);
    }
    return text;
}
