// The campaign's day cycle: each update completes and offers goals and advances the day state.
// A new day places missions on the current planet's free locations; the end of a day ages
// and expires missions and goals, triggers events on the planets and pays savior points for
// the territory held. Every random choice draws from the state's generator, so two machines
// with the same seed and sequence index make the same choices.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/util/random.h"
#include "game/gamemod/campaign/campaignachievementhooks.h"
#include "game/gamemod/campaign/campaigndataloading.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignevent.h"
#include "game/gamemod/campaign/campaigngoal.h"
#include "game/gamemod/campaign/campaignlocation.h"
#include "game/gamemod/campaign/campaignluastate.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaignstratagem.h"
#include "game/gamemod/campaign/campaigntext.h"
#include "game/gamemod/campaign/campaigntrace.h"
#include "game/gamemod/campaign/campaignutil.h"
#include "game/gamemod/campaign/wargearitementry.h"

namespace
{
// The denominator in BeginDay's planet report; nothing is clamped to it here.
constexpr int32_t kMaxVyrmidRating = 20;

// Copies a name into the fixed-size text, cutting off what does not fit. A null name gives an
// empty text.
CampaignState::Text MakeText(const char* name)
{
    CampaignState::Text text{};
    if (name != nullptr)
    {
        // Stopping one short of the size leaves the last character at the zero set above, so a
        // name that is too long still ends properly.
        for (size_t i = 0; i + 1 < text.size() && name[i] != '\0'; ++i)
        {
            text[i] = name[i];
        }
    }
    return text;
}

// The script's name: its file's base name (empty when the path has none).
std::string ScriptName(const std::string& path)
{
    CampaignText name{};
    if (!GetFileBaseName(path.c_str(), name))
    {
        return {};
    }
    return name.data();
}

// Asks the script's IsValid. No Lua state, a failed call and an answer of false all count as not
// valid, so callers need not tell them apart.
bool CallIsValid(CampaignLuaState* lua, const char* path)
{
    bool valid = false;
    return lua != nullptr && CampaignLuaState::CallBool(path, *lua, "IsValid", valid) && valid;
}

void CallScript(CampaignLuaState* lua, const char* path, const char* function)
{
    if (lua != nullptr)
    {
        CampaignLuaState::Call(path, *lua, function);
    }
}

// Removes entry i by moving the last one into its place.
template <typename T>
void RemoveBySwap(std::vector<T>& list, size_t i)
{
    // The order of the list changes and i must be within it. When i is the last entry this is a
    // move onto itself, and the entry is popped right after.
    list[i] = std::move(list.back());
    list.pop_back();
}
}  // namespace

// Finished goals are settled before new ones are offered, because AddGoals filters against the
// completed list that CompleteGoals has just extended. The achievement check comes last, so it
// sees the day state and inventory as this update leaves them.
void CampaignState::Update()
{
    CampaignTracef("-- CAMPAIGNSTATE: BEGIN UPDATE --");
    ProcessMissionResults();
    CompleteGoals();
    AddGoals();
    // One update can run the end of a day and the start of the next, because EndOfDay returns what
    // BeginDay returns. All three handlers therefore end up giving kDayStateMiddle.
    switch (m_DayState)
    {
        case kDayStateBegin:
            m_DayState = BeginDay();
            break;
        case kDayStateMiddle:
            m_DayState = MiddleOfDay();
            break;
        case kDayStateEnd:
            m_DayState = EndOfDay();
            break;
        default:
            break;
    }
    for (const std::unique_ptr<CampaignSquad>& squad : m_Squads)
    {
        if (squad == nullptr)
        {
            continue;
        }
        // A fresh list for each squad, so that one squad's items are not added to the inventory
        // again with the next squad's.
        WargearItemList removed;
        squad->RevalidateWargear(&removed);
        for (const WargearItemEntry& item : removed)
        {
            AddInventory(item);
        }
    }
    if (CampaignAchievementHooks* achievements = CampaignAchievementHooks::Get())
    {
        achievements->CheckCampaign(*this);
    }
    CampaignTracef("-- CAMPAIGNSTATE: END UPDATE --");
}

// Runs a whole Update, so a change of planet can also end the day when no deployment remains. An
// index without a planet changes nothing, while moving to the current planet again still counts as
// a visit.
void CampaignState::ChangePlanet(int32_t planetIndex)
{
    CampaignPlanet* planet = GetPlanet(planetIndex);
    if (planet == nullptr)
    {
        return;
    }
    ++planet->visitCount;
    // Must be set before Update, since BeginDay populates whichever planet this index names.
    m_CurrentPlanetIndex = planetIndex;
    CampaignTracef("CAMPAIGNSTATE: Changed to planet: %s", planet->id.data());
    Update();
}

void CampaignState::ChangePlanetByName(const char* name)
{
    const int32_t index = FindPlanetIndex(name);
    if (index >= 0)
    {
        ChangePlanet(index);
    }
}

// Missions are placed for the current planet only, and the deployment counters start afresh. The
// returned state keeps the campaign in the middle of the day until a deployment has been spent.
int32_t CampaignState::BeginDay()
{
    ++m_Day;
    CampaignTracef("-- CAMPAIGNSTATE: BEGINNING OF DAY REPORT --");
    CampaignTracef("CAMPAIGNSTATE: DAY: %i", m_Day);
    PopulateMissions(m_CurrentPlanetIndex);
    // One deployment per day: OnDeploy takes this from 1 to 0, and the next Update then lets
    // MiddleOfDay end the day.
    m_DeployCountRemaining = 1;
    // Counts redeployments as well, unlike the remaining count, which a redeploy leaves alone.
    m_DeploymentsToday = 0;
    for (const std::unique_ptr<CampaignPlanet>& planet : m_Planets)
    {
        CampaignTracef("CAMPAIGNSTATE: PLANET %s:\t%s;  \tVyrmid: %i/%i", planet->id.data(),
                       planet->IsLocked() ? "locked" : "unlocked", planet->vyrmidRating,
                       kMaxVyrmidRating);
    }
    CampaignTracef("-- CAMPAIGNSTATE: END OF DAY REPORT --");
    return kDayStateMiddle;
}

int32_t CampaignState::MiddleOfDay()
{
    CampaignTracef("CAMPAIGNSTATE: Middle of day %i", m_Day);
    if (m_DeployCountRemaining > 0)
    {
        return kDayStateMiddle;
    }
    return EndOfDay();
}

// The order matters: missions and goals expire first, so OnMissionDayEnd runs only for missions
// that outlived the day, and the payout reads the planets after the events have run. BeginDay must
// come last, because it refills the locations that expiry has emptied.
int32_t CampaignState::EndOfDay()
{
    CampaignTracef("CAMPAIGNSTATE: End of day %i", m_Day);
    ExpireMissions();
    ExpireGoals();
    TriggerCampaignEvents();
    // The count is read again on each pass and a null entry is skipped, so a list that shrinks
    // during a script call is not overrun.
    for (int32_t n = 0; n < GetActiveMissionCount(); ++n)
    {
        if (CampaignMission* mission = GetActiveMission(n))
        {
            CallScript(m_LuaState.get(), mission->GetSourcePath(), "OnMissionDayEnd");
        }
    }

    if (m_Description != nullptr)
    {
        int32_t securedStratagems = 0;
        int32_t securedTerritories = 0;
        int32_t vyrmidSum = 0;
        // The payout covers all planets, locked ones included, not just the current one.
        for (const std::unique_ptr<CampaignPlanet>& planet : m_Planets)
        {
            vyrmidSum += planet->vyrmidRating;
            for (const std::unique_ptr<CampaignLocation>& location : planet->locations)
            {
                int32_t held = 0;
                for (const CampaignStratagem& stratagem : location->stratagems)
                {
                    held += stratagem.m_Owner == OWNER_SELF ? 1 : 0;
                }
                securedStratagems += held;
                // A territory counts only when all its stratagems are held: 3 of 3 adds three
                // stratagems and one territory, 2 of 3 adds two stratagems and no territory.
                // Without the empty test, a location with no stratagems would match as 0 of 0.
                if (!location->stratagems.empty() &&
                    held == static_cast<int32_t>(location->stratagems.size()))
                {
                    ++securedTerritories;
                }
            }
        }
        const SaviorBonusTuning& bonus = m_Description->GetSaviorBonus();
        m_SaviorPoints += securedStratagems * bonus.securedStratagem;
        // The fraction is dropped from the total, not per territory: with a factor of 0.5, three
        // territories give 1.5 and pay 1. The rating bonus below is cut separately, so two
        // fractions never add up to an extra point.
        m_SaviorPoints +=
            static_cast<int32_t>(static_cast<float>(securedTerritories) * bonus.securedTerritory);
        m_SaviorPoints += static_cast<int32_t>(static_cast<float>(vyrmidSum) * bonus.vyrmidRating);
    }
    UpdateAccoladeDays();
    return BeginDay();
}

// Checks neither a lock nor an existing mission, so each caller decides whether the location may
// be used.
void CampaignState::PlaceMission(CampaignLocation* location, const char* path)
{
    // The location owns the new mission; any mission it held is destroyed.
    if (LoadMissionForLocation(location, path, m_CampaignId.data()) != nullptr)
    {
        // Set only after a successful load; a script that fails to load does not reveal the
        // location.
        location->discovered = true;
    }
}

// Works in passes over one candidate list: drop missions already dealt with, place those that name
// a location, drop those whose script declines, then draw at random for the free locations of the
// given planet.
void CampaignState::PopulateMissions(int32_t planetIndex)
{
    std::vector<std::string> candidates;
    ListMissionFiles(m_CampaignId.data(), candidates);
    // A mission is offered again neither after it was completed or expired nor while it is active.
    // The script's base name is what gets compared with the recorded names.
    std::erase_if(candidates,
                  [this](const std::string& path)
                  {
                      const std::string name = ScriptName(path);
                      return IsMissionCompleted(name.c_str()) || IsMissionExpired(name.c_str()) ||
                             IsMissionActive(name.c_str());
                  });

    // Missions that name their own location go there at once, locked or taken.
    std::erase_if(
        candidates,
        [this](const std::string& path)
        {
            // The predicate also does the placing. It runs once per candidate, and returning true
            // takes the mission out of the list so that the random draw below cannot place it a
            // second time.
            std::string locationId;
            if (m_LuaState == nullptr || !CampaignLuaState::GetImmediateActivationLocation(
                                             path.c_str(), *m_LuaState, locationId))
            {
                return false;
            }
            CampaignLocation* location = FindLocation(locationId.c_str());
            // A mission that names an unknown location stays in the list and competes in the
            // random draw like the others.
            if (location == nullptr)
            {
                return false;
            }
            PlaceMission(location, path.c_str());
            return true;
        });
    // Asked only now, so missions placed at their own location above never go through IsValid.
    // Without a Lua state this empties the list and no random placement follows.
    std::erase_if(candidates, [this](const std::string& path)
                  { return !CallIsValid(m_LuaState.get(), path.c_str()); });

    // Missions with their own location have been placed by this point, whether or not the planet
    // exists.
    CampaignPlanet* planet = GetPlanet(planetIndex);
    if (planet == nullptr || m_Random == nullptr)
    {
        return;
    }
    for (const std::unique_ptr<CampaignLocation>& location : planet->locations)
    {
        if (location->GetMission() != nullptr || location->IsLocked())
        {
            continue;
        }
        // GetMax needs a range to draw from, so the loop stops once the candidates run out; the
        // remaining locations stay empty.
        if (candidates.empty())
        {
            break;
        }
        // One draw per free location. The order of the locations and of the candidates is part of
        // the result, so an extra draw or another order would shift the later choices and break
        // the match between machines.
        const size_t i = m_Random->GetMax(static_cast<uint32_t>(candidates.size()));
        PlaceMission(location.get(), candidates[i].c_str());
        if (const CampaignMission* mission = location->GetMission())
        {
            CampaignTracef("CAMPAIGNSTATE: Populated mission: %s on location: %s", mission->GetId(),
                           location->id.data());
        }
        // Comes after the last use of candidates[i], which the swap overwrites. The candidate goes
        // even when its load failed, so the location stays empty and the script is not drawn again
        // in this pass.
        RemoveBySwap(candidates, i);
    }
}

namespace
{
// Stands in for a missing reward, since the trace's %s needs a real string.
const char* BlueprintName(const PropertyBagGroup* blueprint)
{
    return blueprint != nullptr ? blueprint->GetFilename().c_str() : "none";
}
}  // namespace

// Places a mission by name without the filters of PopulateMissions: completed or expired missions,
// locked or taken locations and scripts whose IsValid declines are all accepted. Empty names and
// unknown locations are ignored.
void CampaignState::ForcePopulateMission(const char* missionName, const char* locationId,
                                         bool markAsCheat)
{
    if (missionName == nullptr || *missionName == '\0' || locationId == nullptr ||
        *locationId == '\0')
    {
        return;
    }
    CampaignLocation* location = FindLocation(locationId);
    if (location == nullptr)
    {
        return;
    }
    std::vector<std::string> scripts;
    ListMissionFiles(m_CampaignId.data(), scripts);
    for (const std::string& path : scripts)
    {
        if (CampaignNameEquals(ScriptName(path), missionName))
        {
            PlaceMission(location, path.c_str());
            break;
        }
    }
    // Read back from the location, because PlaceMission does not report whether the load worked.
    CampaignMission* mission = location->GetMission();
    if (mission == nullptr)
    {
        return;
    }
    const std::string raceKey(GetCampaignRaceKey(m_RaceBlueprint));
    CampaignTracef("CAMPAIGNSTATE: Force populated mission %s on location %s", mission->GetId(),
                   location->id.data());
    CampaignTracef("CAMPAIGNSTATE: Populated mission has the following army builder rewards:");
    CampaignTracef("CAMPAIGNSTATE: ArmyBuilder category reward: %s",
                   BlueprintName(mission->GetCategoryReward(raceKey.c_str())));
    CampaignTracef("CAMPAIGNSTATE: ArmyBuilder reward wargear: %s",
                   BlueprintName(mission->GetArmyBuilderWargearReward()));
    CampaignTracef("CAMPAIGNSTATE: ArmyBuilder global ability reward: %s",
                   BlueprintName(mission->GetGlobalAbilityReward(raceKey.c_str())));
    // The mark is only ever set here; passing false leaves the mission's flag as it is.
    if (markAsCheat)
    {
        mission->SetPopulatedByCheat(true);
    }
}

// The entries are used without a null test, so m_Goals must never hold an empty pointer; AddGoals
// keeps failed loads out for this reason.
bool CampaignState::IsCurrentGoal(const char* name) const
{
    for (const std::unique_ptr<CampaignGoal>& goal : m_Goals)
    {
        if (CampaignNameEquals(goal->GetId(), name))
        {
            return true;
        }
    }
    return false;
}

// Offers every goal that passes the filter at once, with no limit and no random draw, so it does
// not disturb the generator.
void CampaignState::AddGoals()
{
    std::vector<std::string> candidates;
    ListGoalFiles(m_CampaignId.data(), candidates);
    std::erase_if(candidates,
                  [this](const std::string& path)
                  {
                      const std::string name = ScriptName(path);
                      // The list checks come first, so IsValid is called only for goals that are
                      // neither current, completed nor expired.
                      return IsCurrentGoal(name.c_str()) || IsGoalCompleted(name.c_str()) ||
                             IsGoalExpired(name.c_str()) ||
                             !CallIsValid(m_LuaState.get(), path.c_str());
                  });
    for (const std::string& path : candidates)
    {
        std::unique_ptr<CampaignGoal> goal = LoadGoal(path.c_str());
        if (goal == nullptr)
        {
            CampaignTracef(
                "CAMPAIGNSTATE: Tried to add goal: %s to the list of active goals, "
                "but it failed loading",
                path.c_str());
            // The failure is not recorded, so the same goal is tried again on the next Update.
            continue;
        }
        // Update calls this before the day advances. If day 4 ends in the same update, the goal
        // bears day 4 and ExpireGoals ages it once before day 5 begins.
        goal->SetDayAssigned(m_Day);
        CampaignTracef("CAMPAIGNSTATE: Add goal: %s to the list of active goals", goal->GetId());
        m_Goals.push_back(std::move(goal));
    }
}

void CampaignState::CompleteGoals()
{
    // The index moves on only when a goal is kept, because an erase shifts the next goal into the
    // same place.
    for (size_t i = 0; i < m_Goals.size();)
    {
        CampaignGoal& goal = *m_Goals[i];
        int32_t progress = 0;
        int32_t total = 0;
        if (m_LuaState != nullptr)
        {
            CampaignLuaState::CallInt(goal.GetSourcePath(), *m_LuaState,
                                      "Goal_GetObjectiveProgress", progress);
            CampaignLuaState::CallInt(goal.GetSourcePath(), *m_LuaState, "Goal_GetObjectiveTotal",
                                      total);
        }
        // A goal is done once its progress reaches the total: 3 of 5 stays, while 5 of 5 or 6 of 5
        // completes.
        if (progress < total)
        {
            ++i;
            continue;
        }
        CampaignTracef("CAMPAIGNSTATE: Goal completed: %s", goal.GetId());
        CallScript(m_LuaState.get(), goal.GetSourcePath(), "OnComplete");
        // The name must be copied before the erase below destroys the goal that owns it. The
        // record keeps AddGoals from offering the goal again.
        m_CompletedGoals.push_back(MakeText(goal.GetId()));
        m_Goals.erase(m_Goals.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Ages the missions on all planets, not just the current one, so a mission can run out while the
// player is elsewhere.
void CampaignState::ExpireMissions()
{
    for (const std::unique_ptr<CampaignPlanet>& planet : m_Planets)
    {
        for (const std::unique_ptr<CampaignLocation>& location : planet->locations)
        {
            CampaignMission* mission = location->GetMission();
            if (mission == nullptr)
            {
                continue;
            }
            mission->SetCurrentDayCount(mission->GetCurrentDayCount() + 1);
            // An expiry of 0 means the mission never runs out. With an expiry of 3, counts of 1
            // and 2 stay and the pass that reaches 3 expires it.
            if (mission->GetDaysTillExpiry() == 0 ||
                mission->GetCurrentDayCount() < mission->GetDaysTillExpiry())
            {
                continue;
            }
            if (m_Description != nullptr)
            {
                if (mission->GetKind() == Mission_Assassinate)
                {
                    m_WarriorPoints += m_Description->GetWarriorBonus().assassinateMissionExpiry;
                }
                else if (mission->GetKind() == Mission_Defend)
                {
                    m_SaviorPoints += m_Description->GetSaviorBonus().defenseMissionExpiry;
                }
                // Applies to every kind on top of the amounts above, so an expired defense mission
                // changes the savior points twice.
                m_SaviorPoints += m_Description->GetSaviorBonus().missionExpiry;
            }
            CampaignTracef("CAMPAIGNSTATE: Mission Expired: %s", mission->GetId());
            // The name is recorded and OnExpire called while the mission still exists; clearing
            // the location below destroys it. PopulateMissions uses the record to leave the
            // mission out from then on.
            m_ExpiredMissions.push_back(MakeText(mission->GetId()));
            CallScript(m_LuaState.get(), mission->GetSourcePath(), "OnExpire");
            location->SetMission(nullptr);
        }
    }
    UpdateAccoladeDays();
}

// Follows the same counting rule as ExpireMissions, but no points change. The goal is on the
// expired list before its OnExpire runs and leaves m_Goals only afterwards.
void CampaignState::ExpireGoals()
{
    for (size_t i = 0; i < m_Goals.size();)
    {
        CampaignGoal& goal = *m_Goals[i];
        goal.SetCurrentDayCount(goal.GetCurrentDayCount() + 1);
        if (goal.GetDaysTillExpiry() == 0 || goal.GetCurrentDayCount() < goal.GetDaysTillExpiry())
        {
            ++i;
            continue;
        }
        CampaignTracef("CAMPAIGNSTATE: Goal Expired: %s", goal.GetId());
        m_ExpiredGoals.push_back(MakeText(goal.GetId()));
        CallScript(m_LuaState.get(), goal.GetSourcePath(), "OnExpire");
        m_Goals.erase(m_Goals.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

namespace
{
// The limit counts repeats, not runs: 0 is used up at one recorded execution and 2 at three. A
// negative limit means no limit, and it is tested first because the cast would turn it into a huge
// number.
bool IsUsedUp(const CampaignEvent& event)
{
    const int32_t limit = event.GetMaxRepeatCount();
    return limit >= 0 && static_cast<size_t>(limit) < event.GetPlanetsExecutedOn().size();
}
}  // namespace

// An event that has never been loaded has no record and so cannot be used up.
bool CampaignState::IsEventUsedUp(const char* path) const
{
    const CampaignEvent* event = FindEvent(ScriptName(path).c_str());
    return event != nullptr && IsUsedUp(*event);
}

// Returns null only when the event cannot be loaded. A loaded event stays in m_Events and is
// reused, because its record of executions is what IsUsedUp measures. The forced flag changes
// nothing but the trace.
CampaignEvent* CampaignState::ExecuteEvent(const char* path, bool forced)
{
    CampaignEvent* event = FindEvent(ScriptName(path).c_str());
    if (event == nullptr)
    {
        std::unique_ptr<CampaignEvent> loaded = LoadEvent(path);
        if (loaded == nullptr)
        {
            return nullptr;
        }
        // Taken before the move; the event itself stays where it is when its owner goes into the
        // list, so the pointer remains good.
        event = loaded.get();
        m_Events.push_back(std::move(loaded));
    }
    if (forced)
    {
        CampaignTracef("CAMPAIGNSTATE: Event force executing: %s", event->GetId());
    }
    else
    {
        CampaignTracef("CAMPAIGNSTATE: Event triggering: %s", event->GetId());
    }
    CallScript(m_LuaState.get(), event->GetSourcePath(), "Execute");
    event->AddExecution(m_CurrentEventPlanet != nullptr ? m_CurrentEventPlanet->id.data()
                                                        : nullptr);
    return event;
}

// Gives each planet at most one event, in two passes: first events whose script demands to run
// now, then a random valid event for each planet still without one. An event that reaches its
// limit leaves the candidates for the planets that follow.
void CampaignState::TriggerCampaignEvents()
{
    CampaignTracef("CAMPAIGNSTATE: TriggerCampaignEvents random seed: %d",
                   m_Random != nullptr ? static_cast<int>(m_Random->GetSeed()) : 0);
    CampaignTracef("CAMPAIGNSTATE: TriggerCampaignEvents random index: %d",
                   m_Random != nullptr ? static_cast<int>(m_Random->GetIndex()) : 0);
    std::vector<std::string> candidates;
    ListEventFiles(m_CampaignId.data(), candidates);
    std::erase_if(candidates,
                  [this](const std::string& path) { return IsEventUsedUp(path.c_str()); });

    // Runs parallel to m_Planets and tells the second pass which planets have had their event.
    std::vector<bool> marked(m_Planets.size(), false);
    for (size_t p = 0; p < m_Planets.size(); ++p)
    {
        // Must be set before the scripts run, since ExecuteEvent records the execution against
        // this planet.
        m_CurrentEventPlanet = m_Planets[p].get();
        for (size_t c = 0; c < candidates.size(); ++c)
        {
            bool now = false;
            if (m_LuaState == nullptr ||
                !CampaignLuaState::CallBool(candidates[c].c_str(), *m_LuaState, "MustExecuteNow",
                                            now) ||
                !now)
            {
                continue;
            }
            CampaignEvent* event = ExecuteEvent(candidates[c].c_str(), true);
            if (event != nullptr)
            {
                marked[p] = true;
                if (IsUsedUp(*event))
                {
                    // An ordered erase, so the remaining candidates are asked in the same order
                    // for the next planet.
                    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(c));
                }
            }
            // Ends the search after the first demanding event, even if it failed to load; such a
            // planet stays unmarked and takes part in the random pass.
            break;
        }
    }

    for (size_t p = 0; p < m_Planets.size() && m_Random != nullptr; ++p)
    {
        if (marked[p] || candidates.empty())
        {
            continue;
        }
        m_CurrentEventPlanet = m_Planets[p].get();
        // Holds indices into candidates, so that an event turned down for this planet can be ruled
        // out here and still be open to the next one.
        std::vector<size_t> open(candidates.size());
        for (size_t i = 0; i < open.size(); ++i)
        {
            open[i] = i;
        }
        while (!open.empty())
        {
            const size_t d = m_Random->GetMax(static_cast<uint32_t>(open.size()));
            const size_t c = open[d];
            if (!CallIsValid(m_LuaState.get(), candidates[c].c_str()))
            {
                // Each refusal uses up a draw and shrinks the choice: from 0, 1, 2, refusing the
                // first leaves 2, 1. The loop therefore ends even if no event is valid.
                RemoveBySwap(open, d);
                continue;
            }
            CampaignEvent* event = ExecuteEvent(candidates[c].c_str(), false);
            if (event != nullptr)
            {
                marked[p] = true;
                if (IsUsedUp(*event))
                {
                    // This moves another candidate to index c and makes the indices in open stale,
                    // so the break below has to follow.
                    RemoveBySwap(candidates, c);
                }
            }
            break;
        }
    }
    // Keeps later executions from being recorded against the last planet.
    m_CurrentEventPlanet = nullptr;
}
