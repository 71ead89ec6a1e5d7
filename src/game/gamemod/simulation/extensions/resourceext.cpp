/*
 * Keeps an account of what has been drawn from a resource point and weighs it against the
 * blueprint's total. That total is asked for anew on each use, so a change in the entity's
 * modifiers shows at once and the remainder is never stored. GetAvailable only computes an offer;
 * the account moves when the caller passes the collected amounts to TakeResources, which also sets
 * the depleted flags. Player choices are a separate list, filled by PerformCommand through
 * SetChoice, and do not affect the amounts here.
 */
#include "game/gamemod/simulation/extensions/resourceext.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/resourceextinfo.h"

namespace
{
// Version 1 was the stand-in extension, which saved nothing.
constexpr uint32_t kChunkVersion = 2;
// One saved choice: a 4-byte player id and a 4-byte choice, as SaveExt writes them. It must change
// together with that layout, because LoadExt passes it along when reading the count.
constexpr uint32_t kChoiceBytes = 8;

}  // namespace

ResourceExt::ResourceExt(EntityController& controller) : EntityExtension(controller, EXTF_None) {}

std::unique_ptr<Extension> ResourceExt::Make(EntityController& controller,
                                             const EntityExtensionEntry&)
{
    return std::make_unique<ResourceExt>(controller);
}

int32_t ResourceExt::GetExtensionID() const
{
    return EXTID_Resource;
}

const ResourceExtInfo* ResourceExt::GetInfo() const
{
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    return blueprint != nullptr ? QueryResourceExtInfo(*blueprint) : nullptr;
}

bool ResourceExt::PerformCommand(const WorldCommand& command)
{
    // The base class goes first, and a command it handles is not looked at again here.
    if (EntityExtension::PerformCommand(command))
    {
        return true;
    }
    if (command.GetCommandID() != CMD_ChooseResource)
    {
        return false;
    }
    uint32_t choice = 0;
    if (GetCommandFlagData(command, choice))
    {
        SetChoice(command.GetPlayerID(), static_cast<int32_t>(choice));
    }
    return true;
}

void ResourceExt::SetChoice(uint32_t playerId, int32_t choice)
{
    // A changed choice is replaced in place, so the entry keeps its position and the player gets
    // no second one.
    for (auto& entry : m_choices)
    {
        if (entry.first == playerId)
        {
            entry.second = choice;
            return;
        }
    }
    m_choices.emplace_back(playerId, choice);
}

float ResourceExt::GetTotal(const ResourceExtInfo& info, size_t kind) const
{
    return info.GetTotalResources(GetEntity())[kind];
}

// Each kind's slot is assigned, not added to. The early returns leave `out` untouched, which is
// why the caller has to zero it first.
void ResourceExt::GetAvailable(Amounts& out, uint32_t teamPlayers) const
{
    const ConstructionExt* construction = GetEntityConstructionExt(GetEntity());
    if (construction != nullptr && construction->HasConstructionLeft())
    {
        return;
    }
    const ResourceExtInfo* info = GetInfo();
    if (info == nullptr)
    {
        return;
    }
    for (size_t kind = 0; kind < kKinds; ++kind)
    {
        // A modifier may lower the total below what was taken: nothing remains then, and the
        // yield never turns negative.
        const float remaining = std::max(GetTotal(*info, kind) - m_taken[kind], 0.0f);
        const float rate = info->GetResourceRate(GetEntity(), kind, teamPlayers);
        // With a total of 100, 95 taken and a rate of 10, only the remaining 5 are offered; a rate
        // of 3 is offered in full.
        out[kind] = rate <= remaining ? rate : remaining;
    }
}

// The amounts are booked as given, with no cap here, so keeping them within what GetAvailable
// offered is up to the caller. They are booked even when the blueprint has no resource info; only
// the depletion check is skipped then.
void ResourceExt::TakeResources(const Amounts& values)
{
    for (size_t kind = 0; kind < kKinds; ++kind)
    {
        m_taken[kind] += values[kind];
    }
    if (const ResourceExtInfo* info = GetInfo())
    {
        for (size_t kind = 0; kind < kKinds; ++kind)
        {
            // Only kinds drawn from in this collection are checked, so a kind with a total of 0 is
            // not flagged because another kind was collected.
            if (!m_depleted[kind] && values[kind] != 0.0f)
            {
                CheckDepleted(*info, kind);
            }
        }
    }
    m_last = values;
}

void ResourceExt::CheckDepleted(const ResourceExtInfo& info, size_t kind)
{
    // With a total of 100 the flag is set once 99 is taken, but not at 98.5. It then stays set
    // even if a modifier raises the total later. GetAvailable does not look at it, so the last
    // unit can still be collected.
    if (GetTotal(info, kind) <= m_taken[kind] + 1.0f)
    {
        m_depleted[kind] = true;
    }
}

bool ResourceExt::GetRemaining(ResourceAmount& out) const
{
    // Reset before the info lookup, so a caller that ignores the result reads zeros. Unlike
    // GetAvailable, this does not ask whether the point is still under construction.
    out = {};
    const ResourceExtInfo* info = GetInfo();
    if (info == nullptr)
    {
        return false;
    }
    const ResourceAmount total = info->GetTotalResources(GetEntity());
    for (size_t kind = 0; kind < kKinds; ++kind)
    {
        out[kind] = std::max(total[kind] - m_taken[kind], 0.0f);
    }
    return true;
}

void ResourceExt::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("Type: ResourceExt");
    static const Dictionary::Key s_choices = keyedCRCEntry::s_dictionary.GetKey("Choices");
    EntityExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    // Only the number of choices goes in, so a player switching an earlier choice leaves the token
    // as it was.
    AddCRCValue(block, s_choices, static_cast<uint32_t>(m_choices.size()));
    PopCRCSection(block);
}

uint32_t ResourceExt::GetSaveVersion() const
{
    return kChunkVersion;
}

void ResourceExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("RSRX", kChunkVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(static_cast<uint32_t>(m_choices.size()));
    for (const auto& [player, choice] : m_choices)
    {
        out.WriteUInt32(player);
        out.WriteInt32(choice);
    }
    // Taken, last and depleted are interleaved kind by kind, and LoadExt has to read them in that
    // order. Changing kKinds changes the chunk's length and so needs a new version.
    for (size_t kind = 0; kind < kKinds; ++kind)
    {
        out.WriteFloat(m_taken[kind]);
        out.WriteFloat(m_last[kind]);
        out.WriteBool(m_depleted[kind]);
    }
    chunky.PopChunk();
}

bool ResourceExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (version == 1)
    {
        return true;  // a save from before points kept their state: the point is as made
    }
    if (version != kChunkVersion)
    {
        return false;
    }
    if (chunky.ReadDataChunk("RSRX", kChunkVersion).GetVersion() != kChunkVersion)
    {
        chunky.PopChunk();
        return false;
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    std::vector<std::pair<uint32_t, int32_t>> choices;
    const uint32_t count = chunky.ReadCount(kChoiceBytes, "resource choices");
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t player = in.ReadUInt32();
        const int32_t choice = in.ReadInt32();
        choices.emplace_back(player, choice);
    }
    Amounts taken{};
    Amounts last{};
    std::array<bool, kKinds> depleted{};
    for (size_t kind = 0; kind < kKinds; ++kind)
    {
        taken[kind] = in.ReadFloat();
        last[kind] = in.ReadFloat();
        depleted[kind] = in.ReadBool();
    }
    chunky.PopChunk();
    for (size_t kind = 0; kind < kKinds; ++kind)
    {
        // A NaN in the taken amounts would pass through std::max in GetAvailable, fail the rate
        // comparison and be handed out as the yield, and the kind would never count as depleted.
        if (!std::isfinite(taken[kind]) || !std::isfinite(last[kind]))
        {
            return false;
        }
    }
    // Everything was read into locals, so the members change together and only after the last
    // check has passed.
    m_choices = std::move(choices);
    m_taken = taken;
    m_last = last;
    m_depleted = depleted;
    return true;
}

ResourceExt* GetEntityResourceExt(Entity& entity)
{
    EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<ResourceExt*>(controller->QI(EXTID_Resource))
                                 : nullptr;
}
