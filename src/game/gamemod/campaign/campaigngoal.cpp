/*
 * Extends a quest with a kill counter, an assignment day and two texts. Kills arrive through
 * OnGameEvent, which finds the dead entity's blueprint filename and leaves the matching to
 * CountKill. The loading, saving and checksum methods run the CampaignQuest part first and then
 * add the goal's own fields, so each writer and its reader must keep the same order.
 */
#include "game/gamemod/campaign/campaigngoal.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/util/crc/synccheck.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/campaigndataloading.h"
#include "game/gamemod/simulation/events/modgameevents.h"

CampaignGoal::CampaignGoal(const char* path) : CampaignQuest(path) {}

CampaignGoal::~CampaignGoal() = default;

void CampaignGoal::OnGameEvent(const GameEventSys::Event& event)
{
    if (event.code != GameEventSys::GE_EntityKilled || g_World == nullptr)
    {
        return;
    }
    // The event code alone doesn't prove the object's type, so the cast is checked before entityID
    // is read.
    const auto* killed = dynamic_cast<const EntityGameEvent*>(&event);
    if (killed == nullptr)
    {
        return;
    }
    const Entity* entity = g_World->GetEntityFromID(killed->entityID);
    if (entity == nullptr || entity->GetBlueprint() == nullptr)
    {
        return;
    }
    CountKill(entity->GetBlueprint()->GetFilename());
}

bool CampaignGoal::CountKill(std::string_view blueprintName)
{
    // Stops at the first matching filter, so one kill adds 1 at most: the filters "ork" and "boy"
    // both occur in "ork_boy", yet the count rises once.
    for (const CampaignText& filter : m_EbpFilters)
    {
        const std::string_view part = CampaignTextView(filter);
        if (blueprintName.find(part) != std::string_view::npos)
        {
            ++m_MatchedKillCount;
            return true;
        }
    }
    return false;
}

void CampaignGoal::LoadDefinition(Velloc& state)
{
    CampaignQuest::LoadDefinition(state);
    // Pairs with the PopTable below, which the early return skips.
    if (!PushDefinitionTable(state))
    {
        return;
    }
    ReadStringValues(state, "ebp_filters", m_EbpFilters);
    ReadLocalisedField(state, "progress_text", m_ProgressText);
    ReadLocalisedField(state, "reward_text", m_RewardText);
    state.PopTable();
}

void CampaignGoal::SaveProfile(Velloc& state) const
{
    CampaignQuest::SaveProfile(state);
    state.SetNumber("day_assigned", m_DayAssigned);
    state.SetNumber("matched_kill_count", m_MatchedKillCount);
}

void CampaignGoal::LoadProfile(Velloc& state)
{
    CampaignQuest::LoadProfile(state);
    GetCampaignInt(state, "day_assigned", m_DayAssigned);
    GetCampaignInt(state, "matched_kill_count", m_MatchedKillCount);
}

void CampaignGoal::WriteBinary(fs::ByteStreamAdapter& out) const
{
    WriteQuestBinary(out);
    out.WriteInt32(kBinaryVersion);
    out.WriteInt32(m_DayAssigned);
    out.WriteInt32(m_MatchedKillCount);
}

bool CampaignGoal::ReadBinary(fs::ByteStreamAdapter& in)
{
    try
    {
        int32_t dayCount = 0;
        // The quest part precedes the goal's version number in the stream; its day count is handed
        // back in a local and applied further down.
        if (!ReadQuestBinary(in, dayCount) || in.ReadInt32() != kBinaryVersion)
        {
            return false;
        }
        // Held in locals until the last read succeeds, so a stream that ends here leaves the
        // goal's own counters as they were.
        const int32_t dayAssigned = in.ReadInt32();
        const int32_t killCount = in.ReadInt32();
        SetCurrentDayCount(dayCount);
        m_DayAssigned = dayAssigned;
        m_MatchedKillCount = killCount;
        return true;
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
}

void CampaignGoal::AddToChecksum(CRCBlock& block) const
{
    static const Dictionary::Key s_day = keyedCRCEntry::s_dictionary.GetKey("day_assigned");
    static const Dictionary::Key s_kills = keyedCRCEntry::s_dictionary.GetKey("matched_kill_count");
    CampaignQuest::AddToChecksum(block);
    AddCRCValue(block, s_day, m_DayAssigned);
    AddCRCValue(block, s_kills, m_MatchedKillCount);
}
