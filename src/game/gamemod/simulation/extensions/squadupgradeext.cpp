/*
 * Ties an UpgradeContainer to the squad's events, its save data and its kills. Creation applies
 * the blueprint's defaults, and execution events advance what is running. Loading takes two steps:
 * LoadExt restores the queue and owned wargear but only parks the completed upgrades in m_loaded,
 * and the later game-loaded event applies them. OnSquadKill reads the completed list to run the
 * kill actions.
 */
#include "game/gamemod/simulation/extensions/squadupgradeext.h"

#include <string>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/upgraderunning.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squadupgradeextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"

namespace
{
constexpr uint32_t kActionFlags = 3;
// A saved name: its length.
constexpr uint64_t kMinNameBytes = 4;

const UpgradeBag* UpgradeOf(const PropertyBagGroup* group)
{
    // The type is tested before the query, so groups of another type give null, as a null group
    // does.
    return group != nullptr && group->GetType() == UpgradeBag::kGroupType
               ? Query<UpgradeBag>(*group)
               : nullptr;
}
}  // namespace

SquadUpgradeExt::SquadUpgradeExt(SquadController& controller)
    : SquadExtension(controller, EXTF_None),
      m_upgrades(ConstOwnerPointer(&GetSquad()), GetSquad().GetOwnerID())
{
    // The observer links the container to this extension's ID on the controller; execution events
    // reach OnEvent as SE_Execute, where Update advances the running groups.
    m_upgrades.SetRunningObserver(ExecuteWhileRunning(GetController(), SEXTID_Upgrade));
}

std::unique_ptr<Extension> SquadUpgradeExt::Make(SquadController& controller,
                                                 const SquadExtensionEntry&)
{
    return std::make_unique<SquadUpgradeExt>(controller);
}

int32_t SquadUpgradeExt::GetExtensionID() const
{
    return SEXTID_Upgrade;
}

void SquadUpgradeExt::OnEvent(const SimEvent& event)
{
    SquadExtension::OnEvent(event);
    switch (event.code)
    {
        case SimEvent::SE_CreationFinished:
        {
            const PropertyBagGroup* blueprint = GetSquad().GetBlueprint();
            const SquadUpgradeExtInfo* info =
                blueprint != nullptr ? QuerySquadUpgradeExtInfo(*blueprint) : nullptr;
            if (info != nullptr)
            {
                for (const PropertyBagGroup* upgrade : info->defaults)
                {
                    // The defaults list may hold null entries.
                    if (upgrade != nullptr)
                    {
                        m_upgrades.ApplyUpgrade(upgrade);
                    }
                }
            }
            break;
        }
        case SimEvent::SE_OwnerChanged:
            // Once the game is over the container keeps its previous owner. With no world at all
            // the change still goes through.
            if (g_World == nullptr || !g_World->IsGameOver())
            {
                m_upgrades.SetOwnerPlayer(GetSquad().GetOwnerID());
            }
            break;
        case SimEvent::SE_Execute:
            m_upgrades.Update();
            break;
        case SimEvent::SE_GameLoaded:
        {
            std::vector<const PropertyBagGroup*> loaded;
            // The swap empties m_loaded before anything is applied, so a second game-loaded event
            // finds nothing to repeat, and the loop walks a local list that actions cannot reach.
            loaded.swap(m_loaded);
            for (const PropertyBagGroup* upgrade : loaded)
            {
                const UpgradeBag* bag = UpgradeOf(upgrade);
                // Null placeholders from LoadExt drop out here because they have no bag. The count
                // test keeps an upgrade the container already holds from running its actions a
                // second time.
                if (bag != nullptr && bag->serializable && m_upgrades.CountUpgrade(upgrade) == 0)
                {
                    m_upgrades.ApplyUpgrade(upgrade);
                }
            }
            break;
        }
        default:
            break;
    }
}

std::string SquadUpgradeExt::GetDebugString() const
{
    return m_upgrades.GetDebugString();
}

void SquadUpgradeExt::SaveExt(fs::Chunky& chunky) const
{
    // This chunk carries version 2000 although the extension saves as 2002: its own layout is that
    // of the oldest format, and the extension's version only tells the loader which chunks follow.
    chunky.WriteDataChunk("SUXT", kCompletedOnlyVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    const std::vector<const PropertyBagGroup*>& completed = m_upgrades.GetCompleted();
    out.WriteUInt32(static_cast<uint32_t>(completed.size()));
    for (const PropertyBagGroup* upgrade : completed)
    {
        out.WriteString(upgrade->GetFilename());
    }
    chunky.PopChunk();
    // The order must match LoadExt: completed names, then queue, then owned wargear.
    m_upgrades.Save(chunky);
    m_upgrades.SaveOwnedWargear(chunky);
}

bool SquadUpgradeExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (version != kSaveVersion && version != kQueueVersion && version != kCompletedOnlyVersion)
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("SUXT", kCompletedOnlyVersion);
    if (header.GetVersion() != kCompletedOnlyVersion)
    {
        // The chunk is popped on the refusal paths too, which keeps the reader's open and close
        // calls balanced.
        chunky.PopChunk();
        dbTracef("SquadUpgradeExt: refused an upgrade chunk of version %u", header.GetVersion());
        return false;
    }
    // The count is checked against the smallest possible entry: with 40 bytes left, at most 10
    // names of 4 bytes could fit. The separate limit below caps the reservation even in a large
    // chunk.
    const uint32_t count = chunky.ReadCount(kMinNameBytes, "SquadUpgradeExt upgrades");
    if (count > kMaxSavedUpgrades)
    {
        chunky.PopChunk();
        dbTracef("SquadUpgradeExt: refused %u saved upgrades", count);
        return false;
    }
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    std::vector<const PropertyBagGroup*> loaded;
    loaded.reserve(count);
    std::string name;
    for (uint32_t i = 0; i < count; ++i)
    {
        chunky.GetAdapter().ReadString(name, kMaxSavedNameLength);
        const PropertyBagGroup* group = groups != nullptr ? groups->GetGroup(name) : nullptr;
        // A name that resolves to nothing, or to a group that is not an upgrade, keeps its place
        // as null, so the list stays as long as the saved count.
        loaded.push_back(UpgradeOf(group) != nullptr ? group : nullptr);
    }
    chunky.PopChunk();
    // The queue and the owned wargear are read whole before either replaces anything.
    UpgradeContainer::Saved saved;
    // Version 2000 reads neither extra chunk, 2001 only the queue, 2002 both. What is not read
    // stays default-constructed in saved.
    if (version != kCompletedOnlyVersion)
    {
        UpgradeContainer::ReadQueue(chunky, saved);
    }
    if (version == kSaveVersion)
    {
        UpgradeContainer::ReadOwnedWargear(chunky, saved);
    }
    // Members change only from here on, after the last read, so an exception from a reader leaves
    // the previous state intact.
    m_upgrades.Restore(saved);
    m_loaded = std::move(loaded);
    return true;
}

SquadUpgradeExt* FindSquadUpgradeExt(const Squad* squad)
{
    const SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    return controller != nullptr ? ExtensionCast<SquadUpgradeExt*>(controller->QI(SEXTID_Upgrade))
                                 : nullptr;
}

void OnSquadKill(const ConstOwnerPointer& killer, SquadUpgradeExt& upgrades, const Target& victim)
{
    const bool victimThere =
        victim.GetKind() != Target::TK_None && victim.GetKind() != Target::TK_Invalid;
    // The actions may change the container: walk a copy.
    const std::vector<const PropertyBagGroup*> completed = upgrades.GetUpgrades().GetCompleted();
    for (const PropertyBagGroup* upgrade : completed)
    {
        const UpgradeBag* bag = UpgradeOf(upgrade);
        if (bag == nullptr)
        {
            continue;
        }
        // The killer is resolved again for each upgrade, since the actions of an earlier one may
        // have removed it. The actions against the victim do not depend on this test and still run
        // with the killer as owner.
        if (Entity* entity = killer.GetEntity())
        {
            Target self;
            self.SetEntity(*entity);
            ExecuteActionList(DefaultActionExecuteContext(), bag->onKillSelfActions, killer, self,
                              kActionFlags);
        }
        if (victimThere)
        {
            ExecuteActionList(DefaultActionExecuteContext(), bag->onKillTargetActions, killer,
                              victim, kActionFlags);
        }
    }
}
