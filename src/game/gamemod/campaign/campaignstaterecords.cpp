// The campaign state's progress records: the days on which accolade levels were reached, the
// most stratagems ever owned at once, the pending reward choice, notifications, the two comment
// lists and the recorded play time.

#include <algorithm>
#include <cstdint>

#include "engine/base/saturate.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/gamemod/campaign/accoladedata.h"
#include "game/gamemod/campaign/campaigncomment.h"
#include "game/gamemod/campaign/campaigndataloading.h"
#include "game/gamemod/campaign/campaignlocation.h"
#include "game/gamemod/campaign/campaignnotification.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaignstratagem.h"
#include "game/gamemod/campaign/missionhistoryentry.h"

// Each days list is indexed by level: entry n holds the day level n was reached. The loop appends
// until the list is level + 1 long, so a list holding only level 0 that jumps to level 3 on day 7
// gets 7 in entries 1, 2 and 3. Existing entries are not rewritten, so repeated calls at the same
// level change nothing.
void CampaignState::UpdateAccoladeDays()
{
    if (m_Accolades == nullptr)
    {
        return;
    }
    struct Category
    {
        int32_t category;
        int32_t points;
        // A reference, so that push_back reaches the campaign's own list and not a copy.
        std::vector<int32_t>& days;
    };
    // The two point counts are summed as doubles and then saturated, because their int32_t sum
    // could overflow.
    const Category categories[] = {
        {AccoladeData::Accolade_Savior, m_SaviorPoints, m_SaviorDayLevelWasAttained},
        {AccoladeData::Accolade_Warrior, m_WarriorPoints, m_WarriorDayLevelWasAttained},
        {AccoladeData::Accolade_XP1,
         base::SaturateToInt32(static_cast<double>(m_SaviorPoints) + m_WarriorPoints),
         m_XP1TotalDayLevelWasAttained},
    };
    for (const Category& c : categories)
    {
        // The clamp matters for the loop below: a negative level cast to size_t would become huge
        // and the list would grow without end.
        const int32_t level = std::max(0, GetAccoladeLevel(*m_Accolades, c.category, c.points));
        // A level skipped over in one step gets the day of the level reached.
        while (c.days.size() <= static_cast<size_t>(level))
        {
            c.days.push_back(m_Day);
        }
    }
}

// Counts the stratagems owned now, grouped by blueprint file name, then raises the stored maxima.
// Losing stratagems later leaves a maximum as it was.
void CampaignState::UpdateMaxOwnedStratagems()
{
    std::map<Dictionary::Key, int32_t, KeyTextLess> owned;
    for (const auto& planet : m_Planets)
    {
        for (size_t i = 0; planet != nullptr && i < planet->locations.size(); ++i)
        {
            const CampaignLocation* location = planet->locations[i].get();
            for (size_t j = 0; location != nullptr && j < location->stratagems.size(); ++j)
            {
                const CampaignStratagem& stratagem = location->stratagems[j];
                if (stratagem.m_Owner == OWNER_SELF && stratagem.m_PBG != nullptr)
                {
                    ++owned[Dictionary::Instance().GetKey(stratagem.m_PBG->GetFilename())];
                }
            }
        }
    }
    for (const auto& [key, count] : owned)
    {
        // A key seen for the first time starts at 0 here, so its first count becomes the maximum.
        // With 3 stored, a count of 2 keeps 3 and a count of 4 stores 4.
        int32_t& maximum = m_MaxOwnedStratagems[key];
        maximum = std::max(maximum, count);
    }
}

int32_t CampaignState::GetMaxOwnedStratagems(const char* blueprintName) const
{
    const PropertyBagGroup* blueprint =
        blueprintName != nullptr ? FindCampaignBlueprint(blueprintName) : nullptr;
    // -1 is kept for a null or unknown name. A known blueprint gives at least 0, which the clamp
    // below ensures.
    if (blueprint == nullptr)
    {
        return -1;
    }
    return std::max(0, GetMaxOwnedStratagemsByName(blueprint->GetFilename()));
}

bool CampaignState::HasPendingReward() const
{
    // Looks at the newest completed mission only; a choice of -1 there means none has been made.
    return !m_CompletedMissions.empty() && m_CompletedMissions.back() != nullptr &&
           m_CompletedMissions.back()->GetArmyBuilderRewardChosen() == -1;
}

void CampaignState::AddNotification(std::unique_ptr<CampaignNotification> notification)
{
    if (notification != nullptr)
    {
        m_Notifications.push_back(std::move(notification));
    }
}

// Any value other than the squad list selects the NPC list, so AddComment and RemoveComment check
// the value before they call this.
std::vector<CampaignComment>& CampaignState::GetCommentList(int32_t list)
{
    return list == CampaignComment::kSquadCommentList ? m_SquadComments : m_NpcComments;
}

void CampaignState::AddComment(int32_t list, const CampaignComment& comment)
{
    if (list == CampaignComment::kSquadCommentList || list == CampaignComment::kNpcCommentList)
    {
        GetCommentList(list).push_back(comment);
    }
}

// Copies the first comment with this serial into out. When none matches, out keeps its old
// contents.
bool CampaignState::FindComment(int32_t list, int32_t serial, CampaignComment& out) const
{
    for (int32_t i = 0; i < GetCommentCount(list); ++i)
    {
        const CampaignComment* comment = GetComment(list, i);
        if (comment->GetSerial() == serial)
        {
            out = *comment;
            return true;
        }
    }
    return false;
}

void CampaignState::RemoveComment(int32_t list, int32_t serial)
{
    if (list != CampaignComment::kSquadCommentList && list != CampaignComment::kNpcCommentList)
    {
        return;
    }
    std::vector<CampaignComment>& comments = GetCommentList(list);
    const auto found = std::find_if(comments.begin(), comments.end(),
                                    [serial](const CampaignComment& comment)
                                    { return comment.GetSerial() == serial; });
    if (found != comments.end())
    {
        // Removes only the first match. Later comments move down one index, and references to them
        // become invalid.
        comments.erase(found);
    }
}

void CampaignState::AccumulatePlayTime()
{
    // Whole seconds only: the fraction of each interval is dropped.
    const int32_t seconds = base::SaturateToInt32(static_cast<double>(m_PlayTimer.GetDeltaTime()));
    m_RecordedTime = base::SaturateToInt32(static_cast<double>(m_RecordedTime) + seconds);
    // The next interval starts here, so time already added to the record is not counted again.
    RestartPlayTimer();
}

void CampaignState::RestartPlayTimer()
{
    m_PlayTimer.Reset();
}
