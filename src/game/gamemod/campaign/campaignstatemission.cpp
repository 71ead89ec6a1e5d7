// A campaign mission as it is played and scored: the game events the state follows inside the
// simulation step (kills, unconscious squads, strategic points, experience, wargear dropped and
// picked up, the player's defeat), and the stars and extra deployments a mission earns.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/saturate.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/campaign/campaignachievementhooks.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaigngoal.h"
#include "game/gamemod/campaign/campaignlocation.h"
#include "game/gamemod/campaign/campaignluastate.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignnotification.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaignstratagem.h"
#include "game/gamemod/campaign/campaigntext.h"
#include "game/gamemod/campaign/campaigntrace.h"
#include "game/gamemod/campaign/campaigntuning.h"
#include "game/gamemod/campaign/campaignutil.h"
#include "game/gamemod/campaign/missionhistoryentry.h"
#include "game/gamemod/campaign/wargearitementry.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/events/modgameevents.h"

namespace
{
// Turns what happens in a campaign mission into scores and rewards. During play, OnGameEvent
// unpacks the simulation's events and passes them to the Record methods, which keep the kill
// counts, fallen squads, stratagem owners and the mission's own counters. After play,
// ProcessMissionResults reads those counters through the star methods, pays out points, experience
// and deployments, and files the mission in the history. The speed and zeal formulas and the
// deployment limits come from the tuning script, while resilience is worked out here. The fallen
// squads must stay listed until the last finished mission is rated.
constexpr int32_t kMinStars = 1;
constexpr int32_t kMaxStars = 5;
// Ends the loop in GetExtraDeploymentBounds even if the script never answers with a negative
// bound.
constexpr int32_t kMaxExtraDeploymentBounds = 16;

// Script answers and the resilience formula can fall outside the scale, so 0 becomes 1 and 7
// becomes 5. The star methods return their 0 for a missing mission without passing through here.
int32_t ClampStars(int32_t stars)
{
    return std::clamp(stars, kMinStars, kMaxStars);
}

// A missing player counts as TEAM_NEUTRAL. RecordKill tests that value separately from team 0, the
// side whose kills it counts.
int32_t TeamOf(const ModWorld& world, const Player* player)
{
    return player != nullptr ? world.GetAlliance().GetGameTeamID(player->GetID())
                             : ModAlliance::TEAM_NEUTRAL;
}

// Gives null while no world exists, so callers test the result before using it.
const Player* OwnerOf(const Entity& entity)
{
    return g_World != nullptr ? g_World->GetPlayerFromID(entity.GetOwnerID()) : nullptr;
}

// Null stands for no world or no such squad. Both users accept it: RecordUnconsciousSquad returns
// at once, and the experience case tests it first.
const PropertyBagGroup* SquadBlueprint(uint32_t squadId)
{
    const Squad* squad = g_World != nullptr ? g_World->GetSquadFromID(squadId) : nullptr;
    return squad != nullptr ? squad->GetBlueprint() : nullptr;
}

const PropertyBagGroup* WargearBlueprint(uint32_t id)
{
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    return groups != nullptr ? groups->GetGroup(BGT_Wargear, id) : nullptr;
}

const char* TuningScript()
{
    return CampaignTuning::kPath;
}

// Three ratings of at most five stars each make 15. The script's bonus can push the sum past that,
// so ProcessMissionResults clamps to this value.
constexpr int32_t kMaxStarScore = 15;

// The race key of the army-builder rewards: the race blueprint's name without its folder.
}  // namespace

// Picks the payload class by the event code and checks it with dynamic_cast, which gives null for
// an event of another class. The cases leave the switch with break and never return, so the
// current mission and the goals receive the event even when the state itself ignored it. They get
// it after the state's own records are up to date.
void CampaignState::OnGameEvent(const GameEventSys::Event& event)
{
    const ModWorld* world = ModWorld::Instance();
    switch (event.code)
    {
        case GameEventSys::GE_EntityKilled:
        {
            const auto* killed = dynamic_cast<const EntityKilledGameEvent*>(&event);
            if (killed == nullptr || world == nullptr || g_World == nullptr ||
                ModSetup::Instance() == nullptr)
            {
                break;
            }
            const Entity* victim = g_World->GetEntityFromID(killed->entityID);
            const Entity* killer = g_World->GetEntityFromID(killed->killerID);
            const Player* killerOwner = killer != nullptr ? OwnerOf(*killer) : nullptr;
            // The victim's blueprint supplies the name to count under, and the killer's owner
            // supplies the team. A kill by an entity without an owner, or by one the world no
            // longer finds, is therefore not recorded.
            if (victim == nullptr || victim->GetBlueprint() == nullptr || killerOwner == nullptr)
            {
                break;
            }
            const Player* victimOwner = OwnerOf(*victim);
            // The cast of a null owner gives null again, so an ownerless victim passes through
            // without a race and is still recorded.
            const auto* modOwner = dynamic_cast<const ModPlayer*>(victimOwner);
            const PropertyBagGroup* race = modOwner != nullptr ? modOwner->GetRaceGroup() : nullptr;
            KillRecord record;
            record.killedBlueprint = victim->GetBlueprint()->GetFilename();
            record.killedHasOwner = victimOwner != nullptr;
            // Race id 0 stands for an unknown race. If such a victim had an owner, RecordKill
            // counts it under key 0.
            record.killedRaceId = race != nullptr ? race->GetID() : 0;
            record.killedTeam = TeamOf(*world, victimOwner);
            record.killerTeam = TeamOf(*world, killerOwner);
            RecordKill(record);
            break;
        }
        case GameEventSys::GE_EntityUnconscious:
        {
            const auto* fallen = dynamic_cast<const EntityGameEvent*>(&event);
            const Entity* entity = fallen != nullptr && g_World != nullptr
                                       ? g_World->GetEntityFromID(fallen->entityID)
                                       : nullptr;
            if (entity != nullptr)
            {
                RecordUnconsciousSquad(SquadBlueprint(entity->GetSquadID()));
            }
            break;
        }
        case GameEventSys::GE_StrategicPointChanged:
        {
            const auto* point = dynamic_cast<const StrategicPointGameEvent*>(&event);
            // Only events with kind 0 are looked up. For other kinds entity stays null and no
            // owner changes.
            const Entity* entity = point != nullptr && point->kind == 0 && g_World != nullptr
                                       ? g_World->GetEntityFromID(point->pointID)
                                       : nullptr;
            if (entity != nullptr && entity->GetBlueprint() != nullptr)
            {
                // The event's player is the point's new owner. With no player, hasOwner is false
                // and RecordStrategicPoint does not look at the team.
                const int32_t team =
                    world != nullptr ? TeamOf(*world, event.player) : ModAlliance::TEAM_NEUTRAL;
                RecordStrategicPoint(entity->GetBlueprint()->GetFilename(), event.player != nullptr,
                                     team);
            }
            break;
        }
        case GameEventSys::GE_SquadXPGained:
        {
            const auto* gained = dynamic_cast<const LevelingGameEvent*>(&event);
            const PropertyBagGroup* blueprint =
                gained != nullptr ? SquadBlueprint(gained->objectID) : nullptr;
            // The comparison refuses zero, negative and NaN amounts, so an event cannot take
            // experience away.
            if (blueprint != nullptr && gained->experience > 0.0f)
            {
                AwardExperience(blueprint, gained->experience, false);
            }
            break;
        }
        case GameEventSys::GE_PlayerLose:
            if (event.player != nullptr)
            {
                RecordPlayerLost(event.player->GetID());
            }
            break;
        case GameEventSys::GE_WargearDropped:
        case GameEventSys::GE_WargearAcquired:
        {
            // Both events carry the same payload, with the wargear's id in firstID. The event code
            // alone decides between dropping and picking up.
            const auto* wargear = dynamic_cast<const ObjectsGameEvent*>(&event);
            const PropertyBagGroup* blueprint =
                wargear != nullptr ? WargearBlueprint(wargear->firstID) : nullptr;
            if (event.code == GameEventSys::GE_WargearDropped)
            {
                AddDroppedWargear(blueprint);
            }
            else
            {
                PickUpDroppedWargear(blueprint);
            }
            break;
        }
        default:
            break;
    }
    if (CampaignMission* mission = GetCurrentMission())
    {
        mission->OnGameEvent(event);
    }
    // The loop walks m_Goals directly, so a goal's handler must not add or remove goals, as that
    // would invalidate the iteration.
    for (const auto& goal : m_Goals)
    {
        if (goal != nullptr)
        {
            goal->OnGameEvent(event);
        }
    }
}

// Counts kills made by team 0 and ignores the rest. The records differ in what they accept: the
// blueprint count and the warrior points rise for each such kill, the race count needs a victim
// with an owner, and the mission's count needs an owner on a hostile team. An ownerless victim
// thus raises the first two only.
void CampaignState::RecordKill(const KillRecord& kill)
{
    if (kill.killerTeam != 0 || kill.killedBlueprint.empty())
    {
        return;
    }
    const auto entry = std::find_if(
        m_EntityKillCount.begin(), m_EntityKillCount.end(),
        [&](const EntityKillCount& count) {
            return CampaignNameEquals(CampaignTextView(count.blueprintName), kill.killedBlueprint);
        });
    if (entry != m_EntityKillCount.end())
    {
        ++entry->count;
    }
    else
    {
        // New names go to the end of the list. Sorting by name happens when a profile is loaded,
        // not here, so the lookup above searches the whole list.
        EntityKillCount added;
        SetCampaignText(added.blueprintName, kill.killedBlueprint);
        added.count = 1;
        m_EntityKillCount.push_back(added);
    }
    if (kill.killedHasOwner)
    {
        ++m_RaceKillCount[kill.killedRaceId];
    }
    CampaignMission* mission = GetCurrentMission();
    // This count is weighed against the mission's potential enemies in GetZealStars, so neutral
    // victims and those of team 0 must stay out of it.
    if (mission != nullptr && kill.killedHasOwner && kill.killedTeam != 0 &&
        kill.killedTeam != ModAlliance::TEAM_NEUTRAL)
    {
        mission->SetKillCount(mission->GetKillCount() + 1);
    }
    if (m_Description != nullptr)
    {
        m_WarriorPoints += m_Description->GetWarriorBonus().enemiesKilled;
    }
    // Comes last so that it sees the warrior points of this kill.
    UpdateAccoladeDays();
}

// Keeps one entry per squad blueprint, so a squad that falls three times in a deployment costs
// resilience once. GetResilienceStars takes the length of this list as the number of fallen
// squads.
void CampaignState::RecordUnconsciousSquad(const PropertyBagGroup* squadBlueprint)
{
    if (squadBlueprint == nullptr)
    {
        return;
    }
    // The event reports any squad in the world. Comparing effective blueprints with the campaign's
    // own squads keeps the others out of the list.
    const bool ours = std::any_of(
        m_Squads.begin(), m_Squads.end(),
        [&](const auto& squad)
        { return squad != nullptr && squad->GetEffectiveBlueprint() == squadBlueprint; });
    const std::string_view name = squadBlueprint->GetFilename();
    const bool noted = std::any_of(m_UnconsciousSquadsLastDeployment.begin(),
                                   m_UnconsciousSquadsLastDeployment.end(),
                                   [&](const Text& text) { return FixedTextView(text) == name; });
    if (ours && !noted)
    {
        Text text{};
        SetFixedText(text, name);
        m_UnconsciousSquadsLastDeployment.push_back(text);
    }
}

// Finds the stratagem at the current mission's location whose blueprint matches the captured
// point, and ignores points that match none. No owner gives OWNER_NEUTRAL, team 0 gives
// OWNER_SELF, and an owner on another team, say 1, gives OWNER_ENEMY.
void CampaignState::RecordStrategicPoint(std::string_view pointBlueprint, bool hasOwner,
                                         int32_t ownerTeam)
{
    const CampaignMission* mission = GetCurrentMission();
    CampaignLocation* location = mission != nullptr ? mission->GetLocation() : nullptr;
    if (location == nullptr)
    {
        return;
    }
    const auto stratagem = std::find_if(
        location->stratagems.begin(), location->stratagems.end(),
        [&](const CampaignStratagem& s) {
            return s.m_PBG != nullptr && CampaignNameEquals(s.m_PBG->GetFilename(), pointBlueprint);
        });
    if (stratagem == location->stratagems.end())
    {
        return;
    }
    stratagem->m_Owner = !hasOwner ? OWNER_NEUTRAL : (ownerTeam == 0 ? OWNER_SELF : OWNER_ENEMY);
    stratagem->m_LastOwnershipChangeDate = m_Day;
    // Must follow the ownership change, so that the maximum takes the new owner into account.
    UpdateMaxOwnedStratagems();
}

// Only the loss of the player with Base_PlayerID fails the mission. The flag set here has its
// effect later, in ProcessMissionResults, which clears it again if the mission stays on offer.
void CampaignState::RecordPlayerLost(uint32_t playerId)
{
    CampaignMission* mission = GetCurrentMission();
    if (playerId == Player::Base_PlayerID && mission != nullptr)
    {
        mission->SetFailCount(mission->GetFailCount() + 1);
        mission->SetFailed(true);
    }
}

// ---- Stars ----------------------------------------------------------------------------------

int32_t CampaignState::GetSpeedStars(const CampaignMission* mission) const
{
    if (mission == nullptr)
    {
        return 0;
    }
    // A skipped mission has no play to rate, so it gets the forced value as it stands, without the
    // clamp to 1..5.
    if (mission->IsSkipped())
    {
        return m_ForcedSpeedStars;
    }
    const CampaignLocation* location = mission->GetLocation();
    // The location and the mission each contribute to the target time: 600 seconds from one and
    // 120 from the other make 720.
    const int32_t target = (location != nullptr ? location->targetCompletionSeconds : 0) +
                           mission->GetTargetCompletionSeconds();
    int32_t stars = kMinStars;
    // A script call that fails still earns the lowest rating of one star, not zero.
    if (!CampaignLuaState::CallInt4(TuningScript(), *m_LuaState, "Campaign_CalculateSpeedStars",
                                    target, mission->GetCompletionSeconds(), m_Difficulty,
                                    mission->GetKind(), stars))
    {
        return kMinStars;
    }
    return ClampStars(stars);
}

// Works like GetSpeedStars, but rates the kills made against the kills possible. A mission without
// potential enemies gets one star before the script is asked, so the script never receives a total
// of zero or less.
int32_t CampaignState::GetZealStars(const CampaignMission* mission) const
{
    if (mission == nullptr)
    {
        return 0;
    }
    if (mission->IsSkipped())
    {
        return m_ForcedZealStars;
    }
    if (mission->GetPotentialEnemyCount() <= 0)
    {
        return kMinStars;
    }
    int32_t stars = kMinStars;
    if (!CampaignLuaState::CallInt4(TuningScript(), *m_LuaState, "Campaign_CalculateZealStars",
                                    mission->GetPotentialEnemyCount(), mission->GetKillCount(),
                                    m_Difficulty, mission->GetKind(), stars))
    {
        return kMinStars;
    }
    return ClampStars(stars);
}

// Rates the share of owned squads that did not fall, without asking the script. With 4 owned
// squads and 1 fallen, (1 - 0.25) * 5 is 3.75, cut to 3 stars; no losses give 5, and losing all 4
// gives 0, raised to 1. Having no available squads gives 0 even for a skipped mission, because
// that test comes first.
int32_t CampaignState::GetResilienceStars(const CampaignMission* mission) const
{
    if (mission == nullptr || CountAvailableSquads() == 0)
    {
        return 0;
    }
    if (mission->IsSkipped())
    {
        return m_ForcedResilienceStars;
    }
    const int32_t owned = CountOwnedSquads();
    // Keeps the division below from dividing by zero.
    if (owned <= 0)
    {
        return kMinStars;
    }
    const float fallen = static_cast<float>(m_UnconsciousSquadsLastDeployment.size());
    const auto stars = static_cast<int32_t>((1.0f - fallen / static_cast<float>(owned)) * 5.0f);
    return ClampStars(stars);
}

// Adds the three ratings to the running totals and converts them to points, speed and zeal to
// warrior points and resilience to savior points. With a speed weight of 10, 4 speed stars add 40
// warrior points. Without a description the weights are 0, so the star totals rise but the points
// do not. UpdateAccoladeDays runs even when the mission earns nothing.
void CampaignState::AwardStars(const CampaignMission* mission)
{
    if (mission != nullptr && !mission->IgnoreInStarScore())
    {
        const int32_t speed = GetSpeedStars(mission);
        const int32_t zeal = GetZealStars(mission);
        const int32_t resilience = GetResilienceStars(mission);
        const int32_t speedValue =
            m_Description != nullptr ? m_Description->GetWarriorBonus().speedStars : 0;
        const int32_t zealValue =
            m_Description != nullptr ? m_Description->GetWarriorBonus().zealStars : 0;
        const int32_t resilienceValue =
            m_Description != nullptr ? m_Description->GetSaviorBonus().resilienceStars : 0;
        m_TotalSpeedStarsEarned += speed;
        m_WarriorPoints += speed * speedValue;
        m_TotalZealStarsEarned += zeal;
        m_WarriorPoints += zeal * zealValue;
        m_SaviorPoints += resilience * resilienceValue;
        m_TotalResilienceStarsEarned += resilience;
        CampaignTracef(
            "CAMPAIGNSTATE: User was awarded %i speed stars, %i zeal stars, and %i resilience "
            "stars",
            speed, zeal, resilience);
    }
    UpdateAccoladeDays();
}

// ---- Deployments and rewards ----------------------------------------------------------------

int32_t CampaignState::GetMaxDeploymentsPerDay() const
{
    int32_t count = 0;
    // A failed call and an answer of zero or less both become 1, so a day allows at least one
    // deployment.
    if (!CampaignLuaState::CallInt(TuningScript(), *m_LuaState,
                                   "Campaign_CalculateMaxDeploymentsPerDay", count) ||
        count <= 0)
    {
        return 1;
    }
    return count;
}

// Asks the script for the star score needed for the 1st, 2nd and further extra deployments until
// it answers a negative bound, then trims the list to the room left today. With bounds 5, 9 and
// 12, a maximum of 4, 1 deployment made and 1 remaining, the room is 2 and the list becomes 9, 12.
void CampaignState::GetExtraDeploymentBounds(std::vector<int32_t>& out) const
{
    out.clear();
    for (int32_t n = 1; n <= kMaxExtraDeploymentBounds; ++n)
    {
        int32_t bound = 0;
        if (!CampaignLuaState::CalculateExtraDeploymentBound(TuningScript(), *m_LuaState, n, bound))
        {
            // A failed call counts as bound 0, which a score of zero already meets, and does not
            // end the list.
            bound = 0;
        }
        if (bound <= -1)
        {
            break;
        }
        out.push_back(bound);
    }
    const int32_t room = GetMaxDeploymentsPerDay() - m_DeploymentsToday - m_DeployCountRemaining;
    // The room can be negative when the day is already over its maximum. Without the floor of 0
    // the cast would wrap to a huge count and nothing would be trimmed.
    const auto keep = static_cast<size_t>(std::max(room, 0));
    if (out.size() > keep)
    {
        out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(out.size() - keep));
    }
}

// Counts the bounds that the score reaches while the day has room. With bounds 9 and 12, a maximum
// of 4 and 2 deployments already used or remaining, a score of 10 meets the first and returns 1.
// An unmet bound does not end the loop, so the script's bounds need not rise.
int32_t CampaignState::CountExtraDeployments(int32_t starScore) const
{
    std::vector<int32_t> bounds;
    GetExtraDeploymentBounds(bounds);
    const int32_t maximum = GetMaxDeploymentsPerDay();
    int32_t running = m_DeploymentsToday + m_DeployCountRemaining;
    int32_t counted = 0;
    for (const int32_t bound : bounds)
    {
        if (running < maximum && starScore >= bound)
        {
            ++counted;
            ++running;
        }
    }
    return counted;
}

int32_t CampaignState::GenerateMissionRewardXP(const CampaignMission* mission) const
{
    float experience = 0.0f;
    if (mission == nullptr || !CampaignLuaState::GenerateMissionRewardXP(
                                  TuningScript(), *m_LuaState, mission->GetId(), experience))
    {
        return 0;
    }
    // The script answers with a float, and saturating keeps a huge one from overflowing the
    // integer.
    return base::SaturateToInt32(experience);
}

// Supplies the divisor of GetResilienceStars: squads owned by the host or the client, without
// those that deployment skips.
int32_t CampaignState::CountOwnedSquads() const
{
    return static_cast<int32_t>(
        std::count_if(m_Squads.begin(), m_Squads.end(),
                      [](const auto& squad)
                      {
                          return squad != nullptr && !squad->IsSkippedByDeployment() &&
                                 (squad->GetOwner() == CampaignSquad::OwnerHost ||
                                  squad->GetOwner() == CampaignSquad::OwnerClient);
                      }));
}

// ---- Mission results ------------------------------------------------------------------------

void CampaignState::ProcessMissionResults()
{
    const std::string raceKey(GetCampaignRaceKey(m_RaceBlueprint));
    // The index moves on only past missions that stay, because releasing one shifts the rest down,
    // and the count is read afresh each round. With A won, B running and C a failed defence, A is
    // released at 0, B is kept at 0, and C is released at 1.
    for (int32_t i = 0; i < GetActiveMissionCount();)
    {
        CampaignMission* mission = GetActiveMission(i);
        CampaignLocation* location = mission != nullptr ? mission->GetLocation() : nullptr;
        if (mission != nullptr)
        {
            mission->SetBriefingShown(false);  // the War Room briefs it afresh
        }
        if (mission == nullptr || location == nullptr ||
            (!mission->IsComplete() && !mission->IsFailed()))
        {
            ++i;
            continue;
        }
        // Held as a copy because OnComplete runs after the mission has been released.
        const std::string scriptPath = mission->GetSourcePath();
        // Completion is tested first, so a mission flagged both complete and failed counts as won.
        if (!mission->IsComplete())
        {
            CampaignTracef("CAMPAIGNSTATE: Failed mission: %s", mission->GetId());
            CampaignLuaState::Call(scriptPath.c_str(), *m_LuaState, "OnFail");
            // Cleared after OnFail has run. A mission that stays would otherwise be handled as
            // failed again next time.
            mission->SetFailed(false);
            if (mission->GetKind() == Mission_Defend)
            {
                location->ReleaseMission();  // the next mission moves up to index i
                continue;
            }
            ++i;
            continue;
        }

        CampaignTracef("CAMPAIGNSTATE: Completed mission: %s", mission->GetId());
        if (const PropertyBagGroup* reward = mission->GetGuaranteedReward(raceKey.c_str()))
        {
            if (reward->GetType() == BGT_Upgrade)
            {
                AddPlayerUpgrade(reward);
            }
            else if (reward->GetType() == BGT_Wargear)
            {
                AddInventory(WargearItemEntry{reward, true, false});
            }
            CampaignTracef("CAMPAIGNSTATE: Rewarded player with: %s",
                           reward->GetFilename().c_str());
        }
        // The sum is made in double and then saturated, so two large rewards cannot overflow the
        // integer.
        const int32_t xp = base::SaturateToInt32(
            static_cast<double>(mission->GetRewardExperience()) + GenerateMissionRewardXP(mission));
        AwardExperience(nullptr, static_cast<float>(xp), true);
        CampaignTracef("CAMPAIGNSTATE: Rewarded unlocked squads with: %i XP", xp);
        CampaignTracef("CAMPAIGNSTATE: Player killed %i enemy entities out of a possible %i",
                       mission->GetKillCount(), mission->GetPotentialEnemyCount());
        AwardStars(mission);

        int32_t starScore =
            GetSpeedStars(mission) + GetZealStars(mission) + GetResilienceStars(mission);
        int32_t bonus = 0;
        if (CampaignLuaState::CallInt(TuningScript(), *m_LuaState,
                                      "Campaign_CalculateStarScoreBonus", bonus))
        {
            // A score of 12 with a bonus of 5 gives 17, which the clamp below cuts to 15. A
            // negative bonus cannot take the score under 0.
            starScore = base::SaturateToInt32(static_cast<double>(starScore) + bonus);
        }
        starScore = std::clamp(starScore, 0, kMaxStarScore);
        // CountExtraDeployments reads m_DeployCountRemaining itself, so a second win in the same
        // run finds less room than the first.
        m_DeployCountRemaining += CountExtraDeployments(starScore);
        CampaignTracef("CAMPAIGNSTATE: Deployments remaining is now: %i", m_DeployCountRemaining);

        auto entry = std::make_unique<MissionHistoryEntry>();
        MissionHistoryEntry::FromCompletedMission(
            GetSquadCount(), *entry, *mission, m_Day,
            static_cast<int32_t>(m_UnconsciousSquadsLastDeployment.size()), xp,
            mission->GetDeployCount(), raceKey.c_str());
        entry->CopyFromMission(*mission);
        // Copied while entry still owns the record, since the move on the next line leaves entry
        // null.
        const std::string planetId(entry->GetPlanetCompletedOn());
        m_CompletedMissions.push_back(std::move(entry));
        if (CampaignAchievementHooks* achievements = CampaignAchievementHooks::Get())
        {
            achievements->OnCampaignMissionCompleted(*m_CompletedMissions.back());
        }

        if (mission->GetKind() == Mission_Defend)
        {
            for (CampaignStratagem& stratagem : location->stratagems)
            {
                if (stratagem.m_Threatened)
                {
                    ++stratagem.m_DefendCount;
                }
            }
        }
        location->ReleaseMission();  // the next mission moves up to index i
        // The campaign moves on to the planet of the mission just won.
        ChangePlanetByName(planetId.c_str());
        // Cleared before OnComplete, so that notifications raised by the script outlast this step.
        // The planet has changed by then too, and the script runs with the new one current.
        m_Notifications.clear();
        CampaignLuaState::Call(scriptPath.c_str(), *m_LuaState, "OnComplete");
    }
    // Cleared after the loop and not inside it, because each mission won in this run takes its
    // resilience rating from the same list.
    m_UnconsciousSquadsLastDeployment.clear();
    m_DeployedMissionIndex = -1;
}
