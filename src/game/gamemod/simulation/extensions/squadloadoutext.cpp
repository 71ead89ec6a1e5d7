/*
 * Records, for each entry of a squad's loadout, the most spawned members found at a recount, and
 * derives from that how many the squad may have. SE_LoadoutRecount makes UpdateMaxLoadout raise
 * the maxima; GetLoadoutLimit returns them until a modifier changes a limit, and from then on
 * works from the modified blueprint maximum. m_loadout and m_maxLoadout run in parallel by index
 * and must keep the same length. The maxima are what is saved and put in the sync token.
 */
#include "game/gamemod/simulation/extensions/squadloadoutext.h"

#include <algorithm>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/debug/content.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/leaderextinfo.h"

namespace
{
constexpr uint32_t kLoadoutLeadersModifier = 20;     // max_entity_loadout_leaders
constexpr uint32_t kLoadoutNonLeadersModifier = 21;  // max_entity_loadout_nonleaders
}  // namespace

// m_maxLoadout takes its size from m_loadout, so m_loadout has to be declared first in the class:
// members are initialised in declaration order. The maxima start at 0 and stay there until a
// recount or a load.
SquadLoadoutExt::SquadLoadoutExt(SquadController& controller)
    : SquadExtension(controller, EXTF_None),
      m_loadout(BlueprintAccess::Instance().GetSquadLoadout(GetSquad().GetBlueprint())),
      m_maxLoadout(m_loadout.size(), 0)
{
}

std::unique_ptr<Extension> SquadLoadoutExt::Make(SquadController& controller,
                                                 const SquadExtensionEntry&)
{
    return std::make_unique<SquadLoadoutExt>(controller);
}

int32_t SquadLoadoutExt::GetExtensionID() const
{
    return SEXTID_Loadout;
}

void SquadLoadoutExt::OnEvent(const SimEvent& event)
{
    SquadExtension::OnEvent(event);
    if (event.code == SimEvent::SE_LoadoutRecount)
    {
        UpdateMaxLoadout();
    }
}

int32_t SquadLoadoutExt::CountMembers(const PropertyBagGroup* blueprint) const
{
    int32_t count = 0;
    for (uint32_t id : GetSquad().GetMemberIDs())
    {
        const Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        if (entity != nullptr && entity->HasEntityFlag(Entity::EF_Spawned) &&
            entity->GetBlueprint() == blueprint)
        {
            ++count;
        }
    }
    return count;
}

void SquadLoadoutExt::UpdateMaxLoadout()
{
    // Counts into a fresh list first, then raises the recorded maxima without lowering them:
    // maxima of 4 and 1 with current counts of 2 and 2 become 4 and 2.
    std::vector<int32_t> counts(m_loadout.size(), 0);
    for (uint32_t id : GetSquad().GetMemberIDs())
    {
        const Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        if (entity == nullptr || !entity->HasEntityFlag(Entity::EF_Spawned))
        {
            continue;
        }
        for (size_t i = 0; i < m_loadout.size(); ++i)
        {
            if (m_loadout[i].entityBlueprint == entity->GetBlueprint())
            {
                ++counts[i];
                // A member counts for the first entry with its blueprint; a later entry with the
                // same blueprint gets nothing from it.
                break;
            }
        }
    }
    for (size_t i = 0; i < m_maxLoadout.size(); ++i)
    {
        m_maxLoadout[i] = std::max(m_maxLoadout[i], counts[i]);
    }
}

int32_t SquadLoadoutExt::GetLoadoutLimit(size_t index) const
{
    if (index >= m_loadout.size())
    {
        return 0;
    }
    const SquadLoadoutEntry& entry = m_loadout[index];
    const bool leader =
        BlueprintAccess::Instance().HasBag(entry.entityBlueprint, LeaderExtInfo::kKey.text);
    const float modified = BlueprintCostModifiers::Instance().ModifySquadValue(
        static_cast<float>(entry.max), &GetSquad(),
        leader ? kLoadoutLeadersModifier : kLoadoutNonLeadersModifier);
    // Truncated toward zero; NaN counts as 0 and the range stays that of a count.
    const int32_t limit =
        modified == modified ? static_cast<int32_t>(std::clamp(modified, -1.0e9f, 1.0e9f)) : 0;
    // While no modifier has changed a limit, the answer is the recorded maximum, not entry.max: an
    // entry with max 4 of which at most 3 were counted gives 3.
    if (limit == entry.max && !m_limitsModified)
    {
        return m_maxLoadout[index];
    }
    // The flag is shared by all entries and, once set, keeps later calls on this path even when
    // the modified limit equals entry.max again.
    m_limitsModified = true;
    // The limit does not fall below the members already there: a limit of 2 with 3 spawned members
    // gives 3.
    return std::max(limit, CountMembers(entry.entityBlueprint));
}

int32_t SquadLoadoutExt::GetTotalLoadoutLimit() const
{
    int32_t total = 0;
    for (size_t i = 0; i < m_loadout.size(); ++i)
    {
        // GetLoadoutLimit can set m_limitsModified, so asking for the total may change what later
        // calls return.
        total += GetLoadoutLimit(i);
    }
    return total;
}

void SquadLoadoutExt::GetSyncToken(CRCBlock& block) const
{
    static const CRCRun s_head{"ExtensionID", "Type: SquadLoadoutExt", "m_maxLoadout.size()"};
    static const Dictionary::Key s_entry = keyedCRCEntry::s_dictionary.GetKey("m_maxLoadout[i]");
    s_head.Add(block, GetTokenID(), CRCOpen{}, static_cast<uint32_t>(m_maxLoadout.size()));
    for (int32_t value : m_maxLoadout)
    {
        AddCRCValue(block, s_entry, value);
    }
    PopCRCSection(block);
}

std::string SquadLoadoutExt::GetDebugString() const
{
    std::string text = SquadExtension::GetDebugString() + "SquadLoadoutExt: \n";
    for (size_t i = 0; i < m_loadout.size(); ++i)
    {
        const PropertyBagGroup* blueprint = m_loadout[i].entityBlueprint;
        text +=
            std::to_string(i) + " : " +
            (blueprint != nullptr ? blueprint->GetFilename() : std::string("<missing blueprint>")) +
            " max:" + std::to_string(m_maxLoadout[i]) + "\n";
    }
    return text;
}

void SquadLoadoutExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("SQLO", 1);
    chunky.WriteDataChunk("SQLD", 1);
    // The count goes in front so that LoadExt can compare it with the blueprint's entries before
    // reading a value.
    chunky.GetAdapter().WriteUInt32(static_cast<uint32_t>(m_maxLoadout.size()));
    for (int32_t value : m_maxLoadout)
    {
        chunky.GetAdapter().WriteInt32(value);
    }
    chunky.PopChunk();
    chunky.PopChunk();
}

bool SquadLoadoutExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (!SquadExtension::LoadExt(chunky, version))
    {
        return false;
    }
    chunky.ReadFolderChunk("SQLO", 1);
    chunky.ReadDataChunk("SQLD", 1);
    const uint32_t count = chunky.GetAdapter().ReadUInt32();
    if (count == m_maxLoadout.size())
    {
        // Read into a separate list first, so that a read that throws partway leaves m_maxLoadout
        // as it was.
        std::vector<int32_t> values(m_maxLoadout.size());
        for (int32_t& value : values)
        {
            value = chunky.GetAdapter().ReadInt32();
        }
        m_maxLoadout = std::move(values);
    }
    else
    {
        // Values are stored by position, without a blueprint name, so with another count, say 3
        // saved against 2 now, they cannot be matched to entries. The maxima are kept and the load
        // still succeeds.
        const PropertyBagGroup* blueprint = GetSquad().GetBlueprint();
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              blueprint != nullptr ? blueprint->GetFilename().c_str() : nullptr,
                              "Saved loadout has %lu entries, the blueprint %lu; kept the recorded "
                              "maxima",
                              count, static_cast<uint32_t>(m_maxLoadout.size()));
    }
    chunky.PopChunk();
    chunky.PopChunk();
    return true;
}
