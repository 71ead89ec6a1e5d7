/*
 * Ties an UpgradeContainer to one entity and drives it from simulation events: placement applies
 * the blueprint's default upgrades, an owner change hands the container to the new player, and
 * execution advances its running groups. The container reports through an observer whether
 * anything runs, which switches the execution event on and off. m_defaultsApplied is shared by
 * placement, saving and loading, so that a restored entity doesn't receive its defaults twice.
 * Loading gathers everything into locals first and commits at the end.
 */
#include "game/gamemod/simulation/extensions/upgradeext.h"

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/upgraderunning.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/upgradeextinfo.h"

UpgradeExt::UpgradeExt(EntityController& controller)
    : EntityExtension(controller, EXTF_None),
      m_upgrades(ConstOwnerPointer(&GetEntity()), GetEntity().GetOwnerID())
{
    // Without this observer nothing here would ask for SE_Execute, and Update would not be reached
    // from OnEvent. The observer holds a reference to the controller, so the controller must
    // outlive the container's use of it.
    m_upgrades.SetRunningObserver(ExecuteWhileRunning(GetController(), EXTID_Upgrade));
}

namespace
{
constexpr uint32_t kFlagsVersion = 1;
}  // namespace

void UpgradeExt::SaveExt(fs::Chunky& chunky) const
{
    // LoadExt reads in this same order: flag, queue, completed upgrades. Changing the order or the
    // contents needs a new save version.
    chunky.WriteDataChunk("UPXT", kFlagsVersion);
    chunky.GetAdapter().WriteUInt8(m_defaultsApplied ? 1 : 0);
    chunky.PopChunk();
    m_upgrades.Save(chunky);
    m_upgrades.SaveCompleted(chunky);
}

bool UpgradeExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (version == 1)
    {
        return true;
    }
    if (version != kSaveVersion && version != kQueueOnlyVersion)
    {
        return false;
    }
    // Version 2 data has no flag, so the current value is carried over. On a freshly made
    // extension that is false, and a later SE_Placed still applies the defaults, which fits a save
    // that held no completed upgrades.
    bool defaultsApplied = m_defaultsApplied;
    if (version == kSaveVersion)
    {
        if (chunky.ReadDataChunk("UPXT", kFlagsVersion).GetVersion() != kFlagsVersion)
        {
            throw fs::Chunky::Exception("UPXT: unknown version");
        }
        const uint8_t flag = chunky.GetAdapter().ReadUInt8();
        chunky.PopChunk();
        // The byte must be exactly 0 or 1; a 2, for instance, is treated as damaged data instead
        // of being read as true.
        if (flag > 1)
        {
            throw fs::Chunky::Exception("UPXT: a defaults flag that is neither 0 nor 1");
        }
        defaultsApplied = flag == 1;
    }
    UpgradeContainer::Saved saved;
    UpgradeContainer::ReadQueue(chunky, saved);
    if (version == kSaveVersion)
    {
        UpgradeContainer::ReadCompleted(chunky, saved);
    }
    // Members change from here on. The reads above can throw, so moving either assignment before
    // them could leave the extension half loaded.
    m_upgrades.Restore(saved);
    m_defaultsApplied = defaultsApplied;
    return true;
}

std::unique_ptr<Extension> UpgradeExt::Make(EntityController& controller,
                                            const EntityExtensionEntry&)
{
    return std::make_unique<UpgradeExt>(controller);
}

UpgradeExt* UpgradeExt::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<UpgradeExt*>(controller->QI(EXTID_Upgrade))
                                 : nullptr;
}

int32_t UpgradeExt::GetExtensionID() const
{
    return EXTID_Upgrade;
}

void UpgradeExt::OnEvent(const SimEvent& event)
{
    // The base class sees every event first, including those the switch ignores.
    EntityExtension::OnEvent(event);
    switch (event.code)
    {
        case SimEvent::SE_Placed:
        {
            if (m_defaultsApplied)
            {
                break;
            }
            const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
            const UpgradeExtInfo* info =
                blueprint != nullptr ? QueryUpgradeExtInfo(*blueprint) : nullptr;
            if (info != nullptr)
            {
                for (const PropertyBagGroup* upgrade : info->defaultUpgrades)
                {
                    if (upgrade != nullptr)
                    {
                        m_upgrades.ApplyUpgrade(upgrade);
                    }
                }
            }
            // Set even when the blueprint has no upgrade info or an empty list, so a second
            // placement skips the whole step.
            m_defaultsApplied = true;
            break;
        }
        case SimEvent::SE_OwnerChanged:
            if (g_World == nullptr || !g_World->IsGameOver())
            {
                m_upgrades.SetOwnerPlayer(GetEntity().GetOwnerID());
            }
            break;
        case SimEvent::SE_Execute:
            m_upgrades.Update();
            break;
        default:
            break;
    }
}

// The order of entries is part of the token: base, section start, container, slot count, section
// end. The push and pop must stay paired.
void UpgradeExt::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("Type: UpgradeExt");
    static const Dictionary::Key s_slotsUsed = keyedCRCEntry::s_dictionary.GetKey("SlotsUsed");
    EntityExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    m_upgrades.GetSyncToken(block);
    AddCRCValue(block, s_slotsUsed, static_cast<uint32_t>(m_slotsUsed.size()));
    PopCRCSection(block);
}

std::string UpgradeExt::GetDebugString() const
{
    return m_upgrades.GetDebugString();
}

// Kind limits are stored in the blueprint's info, not in the container, so the info is looked up
// here on each call and passed along.
size_t SlotKindUsage(const UpgradeExt& upgrades, size_t kind)
{
    const PropertyBagGroup* blueprint = upgrades.GetEntity().GetBlueprint();
    const UpgradeExtInfo* info = blueprint != nullptr ? QueryUpgradeExtInfo(*blueprint) : nullptr;
    return info != nullptr ? upgrades.GetUpgrades().SlotKindUsage(*info, kind) : 0;
}
