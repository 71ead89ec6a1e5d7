/*
 * Gives Lua scripts their view of the campaign: functions that read or change the current
 * CampaignState, the named constants scripts pass to them, and the registration that binds both. A
 * typical call fetches the state afresh through State or OpenState, checks its arguments, finds a
 * planet, mission, squad or piece of wargear by name, and then acts on it. OpenState refuses a
 * completed campaign, so the choice between the two decides whether a function still works after
 * completion. Bad input ends in a neutral value such as 0, -1, false or null in some functions and
 * raises a Lua binding error in others. Calls that reach the screen go through one shared war room
 * pointer, and profile text is handed out from one shared buffer.
 */
#include "game/gamemod/scripting/campaignlua.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <lua.hpp>

#include "engine/base/saturate.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/debug/content.h"
#include "engine/filesystem/filepath.h"
#include "game/gamemod/campaign/campaigncomment.h"
#include "game/gamemod/campaign/campaignevent.h"
#include "game/gamemod/campaign/campaigngoal.h"
#include "game/gamemod/campaign/campaignlocation.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignnotification.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntext.h"
#include "game/gamemod/campaign/campaigntrace.h"
#include "game/gamemod/campaign/missionhistoryentry.h"
#include "game/gamemod/campaign/wargearitementry.h"
#include "game/gamemod/scripting/campaignvesk.h"
#include "game/gamemod/scripting/luaconstants.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// Upper end of the rating range; ChangeVyrmidRating clamps to 0 and this value.
constexpr int32_t kMaxVyrmidRating = 20;
// One more than SlotWeapon2, the highest slot constant below. Slot loops and slot checks use it,
// so a new slot needs both the constant and this count changed.
constexpr uint32_t kSlotCount = 7;
// Attributes run from 0 to 4, matching the LEVELING_ATTRIB_POINTS constants; an index at or above
// this count is refused.
constexpr uint32_t kAttributeCount = 5;
// Covers the WT constants 0 to 5. It also bounds the walk over the inventory lists, so a type
// missing from the count would not be searched or listed.
constexpr uint32_t kWargearTypeCount = 6;

// Names scripts use in place of raw numbers. The groups have separate number ranges, so the same
// number means different things in different groups: 1 is OWNER_NEUTRAL for a stratagem but
// OwnerHost for a squad. The UIV values are distinct powers of two and can be added into one
// argument for SetUIVisibility, for example 1 + 2 = 3 for UIV_VyrmidRating with UIV_Starmap.
constexpr LuaConstant kConstants[] = {
    {"OWNER_SELF", 0},
    {"OWNER_NEUTRAL", 1},
    {"OWNER_ENEMY", 2},
    {"Mission_Scripted", 0},
    {"Mission_Assassinate", 1},
    {"Mission_Defend", 2},
    {"Mission_Bonus", 3},
    {"OwnerNone", 0},
    {"OwnerHost", 1},
    {"OwnerClient", 2},
    {"SlotAccessory1", 0},
    {"SlotAccessory2", 1},
    {"SlotAccessory3", 2},
    {"SlotArmor", 3},
    {"SlotCommanderAccessory", 4},
    {"SlotWeapon1", 5},
    {"SlotWeapon2", 6},
    {"WT_Weapon", 0},
    {"WT_Armour", 1},
    {"WT_Accessory", 2},
    {"WT_CommanderAccessory", 3},
    {"WT_Consumable", 4},
    {"WT_Expendable", 5},
    {"LEVELING_ATTRIB_POINTS_Health", 0},
    {"LEVELING_ATTRIB_POINTS_Energy", 1},
    {"LEVELING_ATTRIB_POINTS_Melee", 2},
    {"LEVELING_ATTRIB_POINTS_Ranged", 3},
    {"LEVELING_ATTRIB_POINTS_Offense", 4},
    {"GD_Easy", 0},
    {"GD_Normal", 1},
    {"GD_Hard", 2},
    {"GD_Legendary", 3},
    {"UIV_VyrmidRating", 1},
    {"UIV_Starmap", 2},
    {"UIV_DebriefPerformance", 4},
    {"UIV_StarmapPing", 8},
    {"UIV_InventoryPing", 16},
    {"UIV_SquadSelectionPing", 32},
    {"UIV_AccoladesPing", 64},
    {"UIV_StarmapOrvethPing", 128},
    {"UIV_StarmapKessraPing", 256},
    {"UIV_StarmapDolmaraPing", 512},
    {"UIV_StarmapOrvethVisible", 1024},
    {"UIV_StarmapDolmaraVisible", 2048},
    {"UIV_StarmapKessraVisible", 4096},
    {"UIV_NotificationButtonPing", 8192},
    {"UIV_PlanetViewProvinces", 16384},
    {"UIV_SquadTabs", 32768},
    {"UIV_InventoryLevelPanelHighlight", 65536},
    {"UIV_InteractiveUIDuringSpeech", 131072},
    {"UIV_StarmapYsoldePing", 262144},
    {"UIV_StarmapWreckvaultPing", 1048576},
    {"UIV_StarmapYsoldeVisible", 2097152},
    {"UIV_StarmapWreckvaultVisible", 4194304},
    {"UIV_InviteToCoopButtonPing", 8388608},
    {"UIV_InventoryRespecButtonPing", 16777216},
    {"UIV_InventoryButtonDisable", 33554432},
    {"UIV_SquadDeploymentShow", 67108864},
};

// Borrowed pointer, set through CampaignWarRoom::SetOpen; null while no war room is open. Nothing
// here deletes it.
CampaignWarRoom* g_openWarRoom = nullptr;

// Null when there is no manager or the manager has no current state, so callers test the result
// before using it.
CampaignState* State()
{
    const CampaignManager* manager = CampaignManager::Instance();
    return manager != nullptr ? manager->GetCurrentState() : nullptr;
}

// The state while the campaign is not complete; null otherwise.
CampaignState* OpenState()
{
    CampaignState* state = State();
    return state != nullptr && !state->IsComplete() ? state : nullptr;
}

// The null test must come first, because the second test reads the character. Script arguments may
// arrive as null, and this treats null and "" alike.
bool IsEmpty(const char* text)
{
    return text == nullptr || *text == '\0';
}

// A script's sum: a value beyond int stops at int's limit instead of overflowing.
int32_t AddClamped(int32_t value, int32_t delta)
{
    // A double holds the sum of two 32-bit integers exactly, so nothing is lost before the
    // saturation. For example, 2147483000 + 1000 gives 2147483647 rather than wrapping to a
    // negative number.
    return base::SaturateToInt32(static_cast<double>(value) + static_cast<double>(delta));
}

// A null right-hand name matches nothing, which lets callers pass a script argument straight in.
// The left side may be an empty view, as FileName gives for a null blueprint.
bool SameName(std::string_view a, const char* b)
{
    return b != nullptr && CampaignNameEquals(a, b);
}

// Returns a view, not a copy, so it must not outlive the text it refers to. A null blueprint gives
// an empty view, sparing callers a separate test.
std::string_view FileName(const PropertyBagGroup* group)
{
    return group != nullptr ? std::string_view(group->GetFilename()) : std::string_view();
}

// ---- Planets, locations and stratagems ----------------------------------------------------

CampaignPlanet* FindPlanet(const CampaignState& state, const char* name)
{
    // The result can be null for a name that matches no planet; each caller checks it.
    return state.GetPlanet(state.FindPlanetIndex(name));
}

// For lookups where an unknown id is a script error. Callers filter out null and empty ids first,
// so the message has a real string to print.
CampaignLocation& RequireLocation(const CampaignState& state, const char* id)
{
    CampaignLocation* location = state.FindLocation(id);
    if (location == nullptr)
    {
        ThrowLuaBindingException("Unable to find given locationID: %s", id);
    }
    // Reached only with a valid pointer, since the throw above leaves the function. Replacing the
    // throw with something that returns would dereference null here.
    return *location;
}

// Gives the first match in the location's own list as a pointer into that list, so changes made
// through it reach the campaign. The pointer must not be kept across changes to the list.
CampaignStratagem* FindStratagem(CampaignLocation& location, const char* stratagem)
{
    for (CampaignStratagem& entry : location.stratagems)
    {
        if (entry.m_PBG != nullptr && SameName(FileName(entry.m_PBG), stratagem))
        {
            return &entry;
        }
    }
    return nullptr;
}

// The entry of the pair; raises for an unknown location or stratagem (also with no state).
CampaignStratagem& RequireStratagem(const char* locationId, const char* stratagem)
{
    const CampaignState* state = State();
    // Two different errors can come out of this: RequireLocation raises first for an unknown
    // location, and a missing state falls through as null to the stratagem error below.
    CampaignStratagem* entry =
        state != nullptr ? FindStratagem(RequireLocation(*state, locationId), stratagem) : nullptr;
    if (entry == nullptr)
    {
        ThrowLuaBindingException("Unable to find given stratagem: %s", stratagem);
    }
    return *entry;
}

// Silently ignores empty names, an owner outside 0 to 2 and a missing state, but raises through
// RequireStratagem when the names are given and unknown.
void SetStratagemOwnership(const char* locationId, const char* stratagem, int owner)
{
    CampaignState* state = State();
    // The cast turns a negative owner into a huge unsigned number, so one comparison rejects both
    // ends: -1 becomes 4294967295, which is above 2.
    if (IsEmpty(locationId) || IsEmpty(stratagem) || static_cast<uint32_t>(owner) > 2u ||
        state == nullptr)
    {
        return;
    }
    CampaignStratagem& entry = RequireStratagem(locationId, stratagem);
    entry.m_Owner = owner;
    // The day is stamped on every call, even when the owner stays the same.
    // GetStratagemLastOwnershipChangeDayCount counts from this day, so setting the same owner
    // again restarts that count.
    entry.m_LastOwnershipChangeDate = state->GetDay();
}

// With no state this answers 0, which is also the value of OWNER_SELF, so a script cannot tell the
// two apart from the result alone.
int GetStratagemOwnership(const char* locationId, const char* stratagem)
{
    if (IsEmpty(locationId) || IsEmpty(stratagem) || State() == nullptr)
    {
        return 0;
    }
    return RequireStratagem(locationId, stratagem).m_Owner;
}

// Raises for an unknown location but not for an unknown stratagem: in that case the loop simply
// finds nothing to mark.
void SetStratagemThreatened(const char* locationId, const char* stratagem, bool threatened)
{
    const CampaignState* state = State();
    if (IsEmpty(locationId) || IsEmpty(stratagem) || state == nullptr)
    {
        return;
    }
    // Goes on after a match, so each entry of that name in the location gets the flag, whereas
    // RequireStratagem stops at the first.
    for (CampaignStratagem& entry : RequireLocation(*state, locationId).stratagems)
    {
        if (entry.m_PBG != nullptr && SameName(FileName(entry.m_PBG), stratagem))
        {
            entry.m_Threatened = threatened;
        }
    }
}

// Has no state check of its own: with real names and no state, RequireStratagem raises, while
// GetStratagemOwnership answers 0 in the same situation.
bool IsStratagemThreatened(const char* locationId, const char* stratagem)
{
    if (IsEmpty(locationId) || IsEmpty(stratagem))
    {
        return false;
    }
    return RequireStratagem(locationId, stratagem).m_Threatened;
}

int GetStratagemLastOwnershipChangeDayCount(const char* locationId, const char* stratagem)
{
    if (IsEmpty(locationId) || IsEmpty(stratagem))
    {
        return 0;
    }
    // Raises without a state.
    const CampaignStratagem& entry = RequireStratagem(locationId, stratagem);
    const CampaignState* state = State();
    // Days elapsed since the stamp: a stratagem that changed hands on day 9 gives 3 on day 12, and
    // 0 on the day of the change itself.
    return state != nullptr ? state->GetDay() - entry.m_LastOwnershipChangeDate : 0;
}

void SetLocationLocked(const char* id, bool locked)
{
    if (CampaignState* state = State(); state != nullptr && !IsEmpty(id))
    {
        state->SetLocationLocked(id, locked);
    }
}

// An unknown state or an empty id reads as unlocked. The lookup of the id itself is left to the
// state, so RequireLocation's error is not raised from here.
bool IsLocationLocked(const char* id)
{
    const CampaignState* state = State();
    return state != nullptr && !IsEmpty(id) && state->IsLocationLocked(id);
}

// Every planet of the name gets the rating `change` makes of its current one, within 0..20.
template <class Change>
void ChangeVyrmidRating(const char* planetName, Change change)
{
    // The state can be const because the planets are reached through pointers that it hands out as
    // non-const.
    const CampaignState* state = State();
    if (state == nullptr || IsEmpty(planetName))
    {
        return;
    }
    // Walks all planets instead of using FindPlanet, so that planets sharing a name keep the same
    // treatment.
    for (int32_t p = 0; p < state->GetPlanetCount(); ++p)
    {
        CampaignPlanet* planet = state->GetPlanet(p);
        if (planet != nullptr && SameName(planet->id.data(), planetName))
        {
            // The limits are applied after the change and cover both setters: a rating of 18
            // raised by 5 gives 23 and is stored as 20, and a set value of -3 is stored as 0.
            planet->vyrmidRating = std::clamp(change(planet->vyrmidRating), 0, kMaxVyrmidRating);
        }
    }
}

// The sum goes through AddClamped because the clamp in ChangeVyrmidRating comes only after the
// addition, too late to stop an int overflow from a huge delta.
void ModifyVyrmidRating(const char* planet, int delta)
{
    ChangeVyrmidRating(planet, [delta](int32_t rating) { return AddClamped(rating, delta); });
}

// The lambda ignores the current rating, turning the shared change routine into a plain assignment
// that still obeys its limits.
void SetVyrmidRating(const char* planet, int rating)
{
    ChangeVyrmidRating(planet, [rating](int32_t) { return rating; });
}

// Stored ratings from the setters are never negative, so -1 marks a missing state, an empty name
// or an unknown planet.
int GetVyrmidRating(const char* planetName)
{
    const CampaignState* state = State();
    const CampaignPlanet* planet =
        state != nullptr && !IsEmpty(planetName) ? FindPlanet(*state, planetName) : nullptr;
    return planet != nullptr ? planet->vyrmidRating : -1;
}

// Keeps "never executed on this planet" apart from "cannot tell": the count comes from the event,
// while -1 means no state, an empty argument or an unknown event.
int GetEventExecutedCount(const char* eventName, const char* planet)
{
    const CampaignState* state = State();
    if (state == nullptr || IsEmpty(eventName) || IsEmpty(planet))
    {
        return -1;
    }
    const CampaignEvent* event = state->FindEvent(eventName);
    return event != nullptr ? event->CountExecutions(planet) : -1;
}

// Counts the stratagems of that name owned by OWNER_SELF over all locations of the planet. The
// result is -1 when no planet has the name, and 0 when the planet exists but holds none.
int GetOwnedStratagemCount(const char* planetName, const char* stratagem)
{
    const CampaignState* state = State();
    if (state == nullptr || IsEmpty(planetName) || IsEmpty(stratagem))
    {
        return -1;
    }
    // Stays -1 until a planet matches, which is how an unknown planet is told from one with no
    // owned stratagems.
    int count = -1;
    for (int32_t p = 0; p < state->GetPlanetCount(); ++p)
    {
        const CampaignPlanet* planet = state->GetPlanet(p);
        if (planet == nullptr || !SameName(planet->id.data(), planetName))
        {
            continue;
        }
        count = 0;  // the last planet of the name counts
        for (const std::unique_ptr<CampaignLocation>& location : planet->locations)
        {
            for (const CampaignStratagem& entry : location->stratagems)
            {
                // Ownership is tested before the name comparison, and entries without a blueprint
                // never count. Two owned entries and one enemy entry of the same name give 2.
                count += entry.m_Owner == OWNER_SELF && entry.m_PBG != nullptr &&
                                 SameName(FileName(entry.m_PBG), stratagem)
                             ? 1
                             : 0;
            }
        }
    }
    return count;
}

// An unknown planet reads as not locked, the same answer as for an open one.
bool IsPlanetLocked(const char* planetName)
{
    const CampaignState* state = State();
    const CampaignPlanet* planet =
        state != nullptr && !IsEmpty(planetName) ? FindPlanet(*state, planetName) : nullptr;
    return planet != nullptr && planet->IsLocked();
}

// Raises for an unknown planet, including a null name, but does nothing when there is no state.
void ToggleStarVisibility(const char* planetName, bool visible)
{
    const CampaignState* state = State();
    if (state == nullptr)
    {
        return;
    }
    CampaignPlanet* planet = FindPlanet(*state, planetName);
    if (planet == nullptr)
    {
        // Null is replaced by "" because printing a null pointer with %s is undefined.
        ThrowLuaBindingException("Campaign_ToggleStarVisibility received invalid planet id: %s",
                                 planetName != nullptr ? planetName : "");
    }
    planet->starVisible = visible;
}

// Unknown names leave the current planet alone without an error; the index check keeps a failed
// lookup from reaching the state.
void ChangePlanet(const char* planetName)
{
    if (CampaignState* state = State(); state != nullptr)
    {
        const int32_t index = state->FindPlanetIndex(planetName);
        if (index >= 0)
        {
            state->ChangePlanet(index);
        }
    }
}

// Hands out the planet's own id text rather than a copy, so the pointer is good only as long as
// that planet and its id remain.
const char* GetCurrentPlayerPlanet()
{
    const CampaignState* state = State();
    const CampaignPlanet* planet = state != nullptr ? state->GetCurrentPlanet() : nullptr;
    return planet != nullptr ? planet->id.data() : nullptr;
}

const char* GetCurrentEventPlanet()
{
    const CampaignState* state = State();
    const CampaignPlanet* planet = state != nullptr ? state->GetCurrentEventPlanet() : nullptr;
    return planet != nullptr ? planet->id.data() : nullptr;
}

// ---- Missions and goals -----------------------------------------------------------------

int GetDay()
{
    const CampaignState* state = State();
    return state != nullptr ? state->GetDay() : 0;
}

// A name predicate of the state; false for an empty name or with no state.
template <bool (CampaignState::*Test)(const char*) const>
bool NameTest(const char* name)
{
    const CampaignState* state = State();
    return state != nullptr && !IsEmpty(name) && (state->*Test)(name);
}

// Gives -1 for an unknown mission, but -1 is not a reserved value: the difference is not clamped
// and can itself drop below 0.
int GetDaysUntilMissionExpiry(const char* name)
{
    const CampaignState* state = State();
    const CampaignMission* mission =
        state != nullptr && !IsEmpty(name) ? state->FindMission(name) : nullptr;
    if (mission == nullptr)
    {
        return -1;
    }
    // A total of 0 is returned as 0 without subtracting the days already counted. Otherwise the
    // result is the remainder: 5 days until expiry with 2 counted leaves 3.
    return mission->GetDaysTillExpiry() == 0
               ? 0
               : mission->GetDaysTillExpiry() - mission->GetCurrentDayCount();
}

// Shared by the goal functions; null covers no state, an empty name and no match. Only the first
// goal with the id is found, so a kill count reset does not reach later ones.
CampaignGoal* FindGoal(const char* name)
{
    const CampaignState* state = State();
    if (state == nullptr || IsEmpty(name))
    {
        return nullptr;
    }
    for (int32_t g = 0; g < state->GetGoalCount(); ++g)
    {
        CampaignGoal* goal = state->GetGoal(g);
        if (goal != nullptr && SameName(goal->GetId(), name))
        {
            return goal;
        }
    }
    return nullptr;
}

int GetActiveGoalDayAssigned(const char* name)
{
    const CampaignGoal* goal = FindGoal(name);
    return goal != nullptr ? goal->GetDayAssigned() : -1;
}

// A goal with no matching kills gives 0, so -1 is left for "no such goal".
int GetGoalKillCount(const char* name)
{
    const CampaignGoal* goal = FindGoal(name);
    return goal != nullptr ? goal->GetMatchedKillCount() : -1;
}

void ResetGoalKillCount(const char* name)
{
    if (CampaignGoal* goal = FindGoal(name); goal != nullptr)
    {
        goal->SetMatchedKillCount(0);
    }
}

void ForceImmediateActivation(const char* mission, const char* location)
{
    if (CampaignState* state = State(); state != nullptr && !IsEmpty(mission) && !IsEmpty(location))
    {
        state->ForcePopulateMission(mission, location, false);
    }
}

// The pattern is passed on untouched, and its matching rules belong to CountEntityKills. Only a
// missing state or an empty pattern gives -1.
int GetKillCount(const char* pattern)
{
    const CampaignState* state = State();
    return state != nullptr && !IsEmpty(pattern) ? state->CountEntityKills(pattern) : -1;
}

int GetCompletedMissionCountSinceDate(int missionType, int day)
{
    const CampaignState* state = State();
    if (state == nullptr)
    {
        return -1;
    }
    int count = 0;
    for (int32_t m = 0; m < state->GetCompletedMissionCount(); ++m)
    {
        const MissionHistoryEntry* entry = state->GetCompletedMission(m);
        // The day is inclusive: with day 5, a mission completed on day 5 counts and one completed
        // on day 4 does not. The kind must equal the given number exactly, so a number no mission
        // has gives 0.
        count += entry != nullptr && entry->GetMissionKind() == missionType &&
                         entry->GetDayCompletedOn() >= day
                     ? 1
                     : 0;
    }
    return count;
}

// A mission may have no location, so both pointers are tested before the id is read; null covers
// either case.
const char* GetMissionLocation(const char* name)
{
    const CampaignState* state = State();
    const CampaignMission* mission =
        state != nullptr && !IsEmpty(name) ? state->FindMission(name) : nullptr;
    return mission != nullptr && mission->GetLocation() != nullptr
               ? mission->GetLocation()->id.data()
               : nullptr;
}

// Null means the location has no mission or there is no state. A non-empty id that matches no
// location raises instead.
const char* GetMissionAtLocation(const char* locationId)
{
    const CampaignState* state = State();
    if (state == nullptr || IsEmpty(locationId))
    {
        return nullptr;
    }
    const CampaignMission* mission = RequireLocation(*state, locationId).GetMission();
    return mission != nullptr ? mission->GetId() : nullptr;
}

const char* GetDeployedMissionID()
{
    const CampaignState* state = OpenState();
    if (state == nullptr)
    {
        return nullptr;
    }
    // The index is checked against the active missions before use, so a negative or too large
    // index reads as "nothing deployed".
    const int32_t index = state->GetDeployedMissionIndex();
    const CampaignMission* mission = index >= 0 && index < state->GetActiveMissionCount()
                                         ? state->GetActiveMission(index)
                                         : nullptr;
    return mission != nullptr ? mission->GetId() : nullptr;
}

// ---- Deployments, completion and presentation -------------------------------------------

void ResetDeployments()
{
    if (CampaignState* state = State(); state != nullptr)
    {
        state->SetDeployCountRemaining(0);
        CampaignTracef("CAMPAIGNSTATE: Deployments have been reset");
    }
}

int GetDeploymentsRemaining()
{
    const CampaignState* state = State();
    return state != nullptr ? state->GetDeployCountRemaining() : -1;
}

// A negative count takes deployments away. The sum stops at the int limits, but no lower bound of
// 0 is applied here.
void AddDeployments(int count)
{
    if (CampaignState* state = OpenState(); state != nullptr)
    {
        state->SetDeployCountRemaining(AddClamped(state->GetDeployCountRemaining(), count));
    }
}

void SetComplete()
{
    if (CampaignState* state = State(); state != nullptr)
    {
        state->SetComplete();
    }
}

// Does nothing once the campaign is complete, so a second call cannot replace the title and
// description of the first. SetComplete has no such check.
void SetCompleteExtended(int title, int description, int secondTitle)
{
    if (CampaignState* state = OpenState(); state != nullptr)
    {
        state->SetCompleteExtended(title, description, secondTitle);
    }
}

int GetCampaignDifficulty()
{
    const CampaignState* state = OpenState();
    return state != nullptr ? state->GetDifficulty() : -1;
}

// Gives "" rather than null when there is no state, unlike the other functions here that return
// names.
const char* GetCampaignID()
{
    const CampaignState* state = State();
    return state != nullptr ? state->GetCampaignId() : "";
}

bool IsCoop()
{
    return CampaignManager::IsNetworkCampaign();
}

bool IsCommandLineOptionSet(const char* /*option*/)
{
    return false;
}

// A name that matches no blueprint is ignored without an error, whereas AddWargearToInventory
// raises for one.
void AddPlayerUpgrade(const char* name)
{
    CampaignState* state = State();
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    if (state == nullptr || IsEmpty(name) || blueprints == nullptr)
    {
        return;
    }
    if (const PropertyBagGroup* upgrade = blueprints->GetGroup(name); upgrade != nullptr)
    {
        state->AddPlayerUpgrade(upgrade);
    }
}

void AddNotification(int textId, const char* text)
{
    CampaignState* state = State();
    if (state == nullptr)
    {
        return;
    }
    auto notification = std::make_unique<CampaignNotification>();
    notification->SetText(static_cast<uint32_t>(textId));
    notification->SetIcon(text != nullptr ? text : "");
    // The state takes ownership of the notification; the local pointer is null afterwards and must
    // not be used again.
    state->AddNotification(std::move(notification));
}

void SetUIVisibility(int bits, bool visible)
{
    // The pointer is fetched in the if statement's initializer, so it lives just for this call and
    // cannot go stale. With no open war room the request is dropped, not kept for later.
    if (CampaignWarRoom* warRoom = CampaignWarRoom::GetOpen();
        OpenState() != nullptr && warRoom != nullptr)
    {
        warRoom->SetUIVisibility(bits, visible);
    }
}

void PlayVideoInBridge(const char* video)
{
    if (CampaignWarRoom* warRoom = CampaignWarRoom::GetOpen();
        OpenState() != nullptr && !IsEmpty(video) && warRoom != nullptr)
    {
        warRoom->PlayVideoInBridge(video);
    }
}

// An empty or null speech name is still posted, together with its text id; only a missing war room
// or a completed campaign stops it.
void PlaySpeech(const char* speech, int textId)
{
    if (CampaignWarRoom* warRoom = CampaignWarRoom::GetOpen();
        OpenState() != nullptr && warRoom != nullptr)
    {
        // Cuts the name to its first 255 characters, so a 300-character name loses its last 45.
        // The copy into a std::string also provides the terminating zero that a shortened view
        // lacks.
        const std::string name(speech != nullptr ? std::string_view(speech).substr(0, 255) : "");
        warRoom->PostSpeech(name.c_str(), textId);
    }
}

// Does not ask for an open campaign, so SetSquadLocked can refresh the tabs even after completion.
void RefreshSquadTabs()
{
    if (CampaignWarRoom* warRoom = CampaignWarRoom::GetOpen(); warRoom != nullptr)
    {
        warRoom->RefreshSquadTabs();
    }
}

void RefreshInventory()
{
    if (CampaignWarRoom* warRoom = CampaignWarRoom::GetOpen(); warRoom != nullptr)
    {
        warRoom->RefreshInventory();
    }
}

// ---- Squads ---------------------------------------------------------------------------------

// The first squad with an effective blueprint whose file name equals the name as a path.
int32_t FindSquadIndex(const CampaignState& state, const char* name)
{
    // Empty names are refused here, so callers can pass an optional squad name and read -1 as "no
    // squad", as AddWargearToInventory does.
    if (IsEmpty(name))
    {
        return -1;
    }
    for (int32_t s = 0; s < state.GetSquadCount(); ++s)
    {
        const CampaignSquad* squad = state.GetSquad(s);
        const PropertyBagGroup* blueprint =
            squad != nullptr ? squad->GetEffectiveBlueprint() : nullptr;
        // Compares as paths and uses the effective blueprint. FindSquadByText compares text and
        // uses the squad's own blueprint, so the two can find different squads for one name.
        if (blueprint != nullptr && fs::FilePath::ArePathsEqual(FileName(blueprint), name))
        {
            return s;
        }
    }
    return -1;
}

// Null covers no state, an empty name and no match. The conditional below reads the state only for
// an index of 0 or more, which is possible only when the state exists.
CampaignSquad* FindSquad(const char* name)
{
    const CampaignState* state = State();
    const int32_t index = state != nullptr ? FindSquadIndex(*state, name) : -1;
    return index >= 0 ? state->GetSquad(index) : nullptr;
}

// The first squad whose squad blueprint's file name equals the name in any case.
CampaignSquad* FindSquadByText(const CampaignState& state, const char* name)
{
    // Has no check for an empty name; its callers, SetSquadPreferredOwner and ReplaceSquad, make
    // it first.
    for (int32_t s = 0; s < state.GetSquadCount(); ++s)
    {
        CampaignSquad* squad = state.GetSquad(s);
        if (squad != nullptr && SameName(FileName(squad->GetBlueprint()), name))
        {
            return squad;
        }
    }
    return nullptr;
}

void SetSquadLocked(const char* name, bool locked)
{
    if (CampaignSquad* squad = FindSquad(name); squad != nullptr)
    {
        // The file name is a view with no promise of a terminating zero, so it is copied into a
        // string. That temporary lives until the trace call has returned.
        CampaignTracef("Squad %s %s", std::string(FileName(squad->GetBlueprint())).c_str(),
                       locked ? "locked" : "unlocked");
        squad->SetLocked(locked);
        // Comes after the lock is changed, so the tabs are refreshed from the new value.
        RefreshSquadTabs();
    }
}

void SetSquadOwner(const char* name, int owner)
{
    // Accepts 0 to 3; the cast makes negative owners large, so they fail the same test.
    if (IsEmpty(name) || static_cast<uint32_t>(owner) > 3u)
    {
        return;
    }
    // Without a network campaign there is no client to own a squad, so OwnerClient (2) becomes
    // OwnerHost (1). Other owners pass through unchanged.
    if (owner == 2 && !CampaignManager::IsNetworkCampaign())
    {
        owner = 1;
    }
    if (CampaignState* state = State(); state != nullptr)
    {
        for (int32_t s = 0; s < state->GetSquadCount(); ++s)
        {
            const CampaignSquad* squad = state->GetSquad(s);
            if (squad != nullptr &&
                fs::FilePath::ArePathsEqual(FileName(squad->GetBlueprint()), name))
            {
                // Ownership is set through the state by squad index, which is why this loop needs
                // the index and not just the squad. Only the first matching squad changes.
                state->SetSquadOwner(s, owner, -1);
                return;
            }
        }
    }
}

// Unlike SetSquadOwner, it stores OwnerClient as given even outside a network campaign, and
// matches the name as text instead of as a path.
void SetSquadPreferredOwner(const char* name, int owner)
{
    const CampaignState* state = State();
    if (state == nullptr || IsEmpty(name) || static_cast<uint32_t>(owner) > 3u)
    {
        return;
    }
    if (CampaignSquad* squad = FindSquadByText(*state, name); squad != nullptr)
    {
        squad->SetPreferredOwner(owner);
    }
}

void ResetSquadPreferredOwners()
{
    if (const CampaignState* state = OpenState(); state != nullptr)
    {
        for (int32_t s = 0; s < state->GetSquadCount(); ++s)
        {
            if (CampaignSquad* squad = state->GetSquad(s); squad != nullptr)
            {
                // 0 is the value scripts know as OwnerNone.
                squad->SetPreferredOwner(0);
            }
        }
    }
}

int GetAverageSquadLevel()
{
    const CampaignState* state = State();
    return state != nullptr ? state->GetAverageSquadLevel() : 0;
}

int GetHighestSquadLevel()
{
    const CampaignState* state = State();
    if (state == nullptr)
    {
        return 0;
    }
    // A campaign without squads is reported in the log, since the 0 returned looks the same as the
    // one for a missing state.
    if (state->GetSquadCount() == 0)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, "squads.lua",
                              "No squads loaded, unable to compute highest squad level");
        return 0;
    }
    // Starting at 0 means null squads are simply skipped and the result cannot be negative.
    int highest = 0;
    for (int32_t s = 0; s < state->GetSquadCount(); ++s)
    {
        if (const CampaignSquad* squad = state->GetSquad(s); squad != nullptr)
        {
            highest = std::max(highest, squad->GetLevel());
        }
    }
    return highest;
}

// The amount is passed on as it comes, with no check here for a negative value.
void GrantExperienceToSquad(const char* name, float experience)
{
    if (CampaignSquad* squad = FindSquad(name); squad != nullptr)
    {
        squad->AddExperience(experience);
    }
}

float GetSquadExperience(const char* name)
{
    const CampaignSquad* squad = FindSquad(name);
    return squad != nullptr ? squad->GetExperience() : 0.0f;
}

// Sets the level by way of experience: the level is limited, turned into the experience its table
// row requires, and that amount is stored. Experience beyond the row's amount is therefore lost.
void SetSquadLevel(const char* name, int level)
{
    CampaignSquad* squad = FindSquad(name);
    const LevelXPTable* table = squad != nullptr ? squad->GetLevelTable() : nullptr;
    if (squad == nullptr)
    {
        return;
    }
    // The upper limit is applied first and the lower one last, so the result is at least 1 even if
    // the maximum level is below 1. With a maximum of 10, a request for 12 gives 10 and one for -4
    // gives 1.
    level = std::max(std::min(level, squad->GetMaxLevel()), 1);
    // Used as it stands when the squad has no level table or the table has no rows, which puts the
    // squad at zero experience.
    float experience = 0.0f;
    if (table != nullptr && !table->Rows().empty())
    {
        // The level is itself the row index, held to the last row: level 3 reads row 3, while
        // level 10 in a table of 8 rows reads row 7. The cast cannot wrap, because the level is at
        // least 1 by now.
        const size_t row = std::min(static_cast<size_t>(level), table->Rows().size() - 1);
        experience = table->Rows()[row].requiredXP;
    }
    squad->SetExperience(experience);
}

// A negative balance is shown to scripts as 0, so they never see a debt.
int GetSquadSpendableAttributePoints(const char* name)
{
    const CampaignSquad* squad = FindSquad(name);
    return squad != nullptr ? std::max(squad->GetAvailableAttributePoints(), 0) : 0;
}

// Replaces the points spent on the attribute instead of adding to them; negative points become 0.
// Whether the squad has that many points available is not checked here.
void SetSquadAttribute(const char* name, int attribute, int points)
{
    CampaignSquad* squad = FindSquad(name);
    if (squad != nullptr && static_cast<uint32_t>(attribute) < kAttributeCount)
    {
        squad->SetAttributePoints(static_cast<uint32_t>(attribute), std::max(points, 0));
    }
}

void ModifySquadAttribute(const char* name, int attribute, int delta)
{
    CampaignSquad* squad = FindSquad(name);
    if (squad != nullptr && static_cast<uint32_t>(attribute) < kAttributeCount)
    {
        const auto category = static_cast<uint32_t>(attribute);
        const int spent = static_cast<int>(squad->GetSpentAttributePoints(category));
        // Two limits in order: the sum is kept within int, then raised to 0 if negative. With 3
        // points spent, a delta of -5 gives -2 and stores 0.
        squad->SetAttributePoints(category, std::max(AddClamped(spent, delta), 0));
    }
}

// An attribute nobody has spent on gives 0, so -1 is left for an unknown squad or an attribute
// outside 0 to 4.
int GetSquadAttributeSpent(const char* name, int attribute)
{
    const CampaignSquad* squad = FindSquad(name);
    if (squad == nullptr || static_cast<uint32_t>(attribute) >= kAttributeCount)
    {
        return -1;
    }
    return static_cast<int>(squad->GetSpentAttributePoints(static_cast<uint32_t>(attribute)));
}

// After completion the answer is false whatever the squad's own flag says, because the squad is
// not even looked up.
bool GetSquadInDoubt(const char* name)
{
    const CampaignSquad* squad = OpenState() != nullptr ? FindSquad(name) : nullptr;
    return squad != nullptr && squad->IsInDoubt();
}

void SetSquadInDoubt(const char* name, bool inDoubt)
{
    if (CampaignSquad* squad = OpenState() != nullptr ? FindSquad(name) : nullptr)
    {
        squad->SetInDoubt(inDoubt);
    }
}

void SetSquadLockedIfDoubting(const char* name, bool locked)
{
    if (CampaignSquad* squad = OpenState() != nullptr ? FindSquad(name) : nullptr)
    {
        squad->SetLockedIfDoubting(locked);
    }
}

// The flag is set before the refresh, so the tabs are redrawn with it; an unknown squad causes no
// refresh.
void PingSquadTab(const char* name, bool ping)
{
    if (CampaignSquad* squad = OpenState() != nullptr ? FindSquad(name) : nullptr)
    {
        squad->SetTabPing(ping);
        RefreshSquadTabs();
    }
}

// Swaps the blueprint of the existing squad object, so the squad keeps its index in the state.
// After the swap, lookups by the old blueprint name need not find it any more.
void ReplaceSquad(const char* name, const char* blueprintName)
{
    const CampaignState* state = State();
    if (state == nullptr || IsEmpty(name) || IsEmpty(blueprintName))
    {
        return;
    }
    CampaignSquad* squad = FindSquadByText(*state, name);
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* blueprint =
        blueprints != nullptr ? blueprints->GetGroup(blueprintName) : nullptr;
    // All conditions must hold or the squad keeps its blueprint without an error: the squad is
    // found and has an effective blueprint, and the new one exists and loaded without problems.
    if (squad != nullptr && squad->GetEffectiveBlueprint() != nullptr && blueprint != nullptr &&
        blueprint->IsLoadedWithoutProblems())
    {
        squad->SetBlueprint(blueprint);
    }
}

int GetSquadCount()
{
    const CampaignState* state = OpenState();
    return state != nullptr ? state->GetSquadCount() : 0;
}

// Indexes count from 0, unlike usual Lua lists: with 4 squads, 0 to 3 are valid and 4 raises.
// Without an open campaign the result is null, and no index raises.
const char* GetSquadPBGAt(int index)
{
    const CampaignState* state = OpenState();
    if (state == nullptr)
    {
        return nullptr;
    }
    if (index < 0 || index >= state->GetSquadCount())
    {
        ThrowLuaBindingException("Invalid squad index passed into Campaign_GetSquadPBGAt: %d",
                                 index);
    }
    const CampaignSquad* squad = state->GetSquad(index);
    return squad != nullptr && squad->GetBlueprint() != nullptr
               ? squad->GetBlueprint()->GetFilename().c_str()
               : nullptr;
}

// Null stands for several cases: unknown squad, slot outside 0 to 6, or nothing in the slot.
const PropertyBagGroup* GetInventoryForSquad(const char* name, int slot)
{
    const CampaignSquad* squad = FindSquad(name);
    if (squad == nullptr || static_cast<uint32_t>(slot) >= kSlotCount)
    {
        return nullptr;
    }
    const WargearItemEntry* item = squad->GetSlotItem(slot);
    return item != nullptr ? item->m_PBG : nullptr;
}

LuaBinding::StackVarTable GetSquadTable(const char* name)
{
    lua_State* lua = LuaBinding::GetContext();
    const CampaignState* state = State();
    const int32_t index = state != nullptr ? FindSquadIndex(*state, name) : -1;
    // The table is made whether or not a squad was found, so a script gets an empty table for an
    // unknown name and can index it without a nil check.
    lua_newtable(lua);
    if (index >= 0)
    {
        CampaignVesk::PushCampaignSquadTable(*state, *state->GetSquad(index), lua);
    }
    return LuaBinding::StackVarTable{lua, lua_gettop(lua)};
}

// ---- Wargear ------------------------------------------------------------------------------

// Calls `visit` (blueprint, new flag) for every place holding wargear: the inventory lists in
// type order, then, when asked, every squad's slots in slot order; stops when it answers true.
template <class Visit>
void VisitWargear(const CampaignState& state, bool includeEquipped, Visit visit)
{
    // The order matters to callers that stop early: an inventory copy is met before an equipped
    // one, so FindWargearPlace reports the inventory copy's flag when both exist.
    for (int32_t type = 0; type < static_cast<int32_t>(kWargearTypeCount); ++type)
    {
        for (int32_t i = 0; i < state.GetInventoryCount(type); ++i)
        {
            const WargearItemEntry* item = state.GetInventoryItem(type, i);
            if (item != nullptr && item->m_PBG != nullptr && visit(*item->m_PBG, item->m_New))
            {
                return;
            }
        }
    }
    // The flag sits in the loop condition, so the squads are not touched at all when equipped
    // wargear is not wanted.
    for (int32_t s = 0; includeEquipped && s < state.GetSquadCount(); ++s)
    {
        const CampaignSquad* squad = state.GetSquad(s);
        // Squads without an effective blueprint are passed over, as in the other squad searches by
        // that blueprint.
        if (squad == nullptr || squad->GetEffectiveBlueprint() == nullptr)
        {
            continue;
        }
        for (uint32_t slot = 0; slot < kSlotCount; ++slot)
        {
            const WargearItemEntry* item = squad->GetSlotItem(static_cast<int32_t>(slot));
            if (item != nullptr && item->m_PBG != nullptr && visit(*item->m_PBG, item->m_New))
            {
                return;
            }
        }
    }
}

// Builds the list for both wargear functions. Wargear held in several places appears once per
// place, as nothing removes duplicates.
LuaBinding::StackVarTable WargearList(bool includeEquipped, bool newOnly)
{
    lua_State* lua = LuaBinding::GetContext();
    lua_newtable(lua);
    // The absolute index is taken while the table is on top, because pushing each file name moves
    // the top and a relative index would then point elsewhere.
    const int table = lua_gettop(lua);
    if (const CampaignState* state = OpenState(); state != nullptr)
    {
        int number = 0;
        VisitWargear(*state, includeEquipped,
                     [&](const PropertyBagGroup& wargear, bool isNew)
                     {
                         if (!newOnly || isNew)
                         {
                             // Keys are the strings "1", "2" and so on, not integers. In Lua,
                             // list["1"] finds an entry while list[1] does not, and neither # nor
                             // ipairs sees them. The number grows only for listed items, so the
                             // new-only list has no gaps.
                             const std::string key = std::to_string(++number);
                             lua_pushstring(lua, wargear.GetFilename().c_str());
                             // Pops the name just pushed, leaving the table on top again for the
                             // next item and for the return.
                             lua_setfield(lua, table, key.c_str());
                         }
                         // Never asks to stop, so the walk covers every place.
                         return false;
                     });
    }
    return LuaBinding::StackVarTable{lua, table};
}

LuaBinding::StackVarTable GetAllInventoryWargear(bool includeEquipped)
{
    return WargearList(includeEquipped, false);
}

LuaBinding::StackVarTable GetAllNewWargear(bool includeEquipped)
{
    return WargearList(includeEquipped, true);
}

// The new flag of the first place holding the wargear; false when none does.
bool FindWargearPlace(const char* name, bool includeEquipped, bool* isNew)
{
    const CampaignState* state = OpenState();
    bool found = false;
    if (state != nullptr && !IsEmpty(name))
    {
        VisitWargear(*state, includeEquipped,
                     [&](const PropertyBagGroup& wargear, bool newFlag)
                     {
                         // Overwritten at each visit, but a match ends the walk at once, so the
                         // value left at the end is true exactly when something matched.
                         found = SameName(FileName(&wargear), name);
                         if (found && isNew != nullptr)
                         {
                             *isNew = newFlag;
                         }
                         return found;
                     });
    }
    return found;
}

bool HasWargearInInventory(const char* name, bool includeEquipped)
{
    return FindWargearPlace(name, includeEquipped, nullptr);
}

bool IsWargearNew(const char* name)
{
    bool isNew = false;
    // The search must run before the flag is read, and && guarantees that order. An equipped copy
    // is looked at only when the inventory holds none.
    return FindWargearPlace(name, true, &isNew) && isNew;
}

const char* GetSquadWithWargearEquipped(const char* name)
{
    const CampaignState* state = OpenState();
    if (state == nullptr || IsEmpty(name))
    {
        return nullptr;
    }
    for (int32_t s = 0; s < state->GetSquadCount(); ++s)
    {
        const CampaignSquad* squad = state->GetSquad(s);
        const PropertyBagGroup* blueprint =
            squad != nullptr ? squad->GetEffectiveBlueprint() : nullptr;
        for (uint32_t slot = 0; blueprint != nullptr && slot < kSlotCount; ++slot)
        {
            const WargearItemEntry* item = squad->GetSlotItem(static_cast<int32_t>(slot));
            if (item != nullptr && item->m_PBG != nullptr && SameName(FileName(item->m_PBG), name))
            {
                // Gives the effective blueprint's file name, the one FindSquadIndex compares, so a
                // script can pass the result on to the functions that look up squads that way.
                return blueprint->GetFilename().c_str();
            }
        }
    }
    return nullptr;
}

// Adds the wargear and, when a squad is named, equips it there at once. An empty or unknown squad
// name leaves it in the inventory without an error, while an unknown or badly loaded blueprint
// raises.
void AddWargearToInventory(const char* name, bool isNew, const char* squadName)
{
    CampaignState* state = OpenState();
    if (state == nullptr || IsEmpty(name))
    {
        return;
    }
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* wargear = blueprints != nullptr ? blueprints->GetGroup(name) : nullptr;
    if (wargear == nullptr || !wargear->IsLoadedWithoutProblems())
    {
        ThrowLuaBindingException("Invalid PBG passed into Campaign_AddWargearToInventory: %s",
                                 name);
    }
    const int32_t type = GetWargearType(wargear);
    // Consumables end here: neither the inventory nor the squad is changed, and no error is
    // raised.
    if (type == CampaignState::kConsumableType)
    {
        return;
    }
    WargearItemEntry entry;
    entry.m_PBG = wargear;
    entry.m_New = isNew;
    const int32_t place = state->AddInventory(entry);
    const int32_t squad = FindSquadIndex(*state, squadName);
    // Both must be valid: a negative place means there is no inventory entry to equip from. The
    // wargear stays added when only the squad is missing.
    if (squad >= 0 && place >= 0)
    {
        state->Equip(squad, -1, type, place);
    }
}

// The first inventory place (lists in type order, places in order) whose wargear's file name
// equals the name, as a path or as text in any case.
bool FindInventoryPlace(const CampaignState& state, const char* name, bool asPath, int32_t& type,
                        int32_t& index)
{
    // The loop variables are the caller's own references, so on success they are left at the
    // match. On failure type ends at 6, past the last list, so the outputs may be used only after
    // a true result.
    for (type = 0; type < static_cast<int32_t>(kWargearTypeCount); ++type)
    {
        for (index = 0; index < state.GetInventoryCount(type); ++index)
        {
            const WargearItemEntry* item = state.GetInventoryItem(type, index);
            if (item != nullptr && item->m_PBG != nullptr &&
                (asPath ? fs::FilePath::ArePathsEqual(FileName(item->m_PBG), name)
                        : SameName(FileName(item->m_PBG), name)))
            {
                return true;
            }
        }
    }
    return false;
}

// Matches the name as a path, whereas RemoveWargearFromInventory matches it as text. Only the
// first matching place gets the ping.
void PingWargear(const char* name, bool ping)
{
    CampaignState* state = OpenState();
    int32_t type = 0;
    int32_t index = 0;
    if (state != nullptr && !IsEmpty(name) && FindInventoryPlace(*state, name, true, type, index))
    {
        state->SetInventoryPing(type, index, ping);
        RefreshInventory();
    }
}

void RemoveWargearFromInventory(const char* name)
{
    CampaignState* state = OpenState();
    int32_t type = 0;
    int32_t index = 0;
    if (state != nullptr && !IsEmpty(name) && FindInventoryPlace(*state, name, false, type, index))
    {
        // Takes one entry out: with three copies in the inventory, a call leaves two. Equipped
        // copies are not touched, since only the inventory lists were searched.
        state->TakeInventoryItem(type, index);
    }
}

bool HasWargearBeenDestroyed(const char* name)
{
    const CampaignState* state = OpenState();
    if (state == nullptr || IsEmpty(name))
    {
        return false;
    }
    const auto& destroyed = state->GetDestroyedWargear();
    // Null entries in the list are skipped; the name was checked above, so the comparison has a
    // real string.
    return std::any_of(destroyed.begin(), destroyed.end(),
                       [name](const PropertyBagGroup* wargear)
                       { return wargear != nullptr && SameName(FileName(wargear), name); });
}

// Empties every slot of the squad that `match` (slot item) picks, first to last; stops after
// the first when asked.
template <class Match>
void UnequipSlots(const char* squadName, bool firstOnly, Match match)
{
    CampaignState* state = OpenState();
    // The index is kept beside the squad pointer because the slots are read from the squad but
    // emptied through the state, which takes an index.
    const int32_t index = state != nullptr ? FindSquadIndex(*state, squadName) : -1;
    const CampaignSquad* squad = index >= 0 ? state->GetSquad(index) : nullptr;
    for (uint32_t slot = 0; squad != nullptr && slot < kSlotCount; ++slot)
    {
        // The slot is read again on each pass, after any earlier Unequip, so a change made to a
        // later slot along the way is seen.
        const WargearItemEntry* item = squad->GetSlotItem(static_cast<int32_t>(slot));
        if (item != nullptr && item->m_PBG != nullptr && match(*item->m_PBG))
        {
            state->Unequip(index, static_cast<int32_t>(slot), -1);
            if (firstOnly)
            {
                return;
            }
        }
    }
}

void DeEquipSquadWargear(const char* squadName)
{
    UnequipSlots(squadName, false, [](const PropertyBagGroup&) { return true; });
}

// Stops after one slot: if a squad carries the same accessory in slots 0 and 2, a call empties
// slot 0 and leaves slot 2.
void UnequipSquadWargearPiece(const char* squadName, const char* name)
{
    if (!IsEmpty(name))
    {
        UnequipSlots(squadName, true,
                     [name](const PropertyBagGroup& wargear)
                     { return SameName(FileName(&wargear), name); });
    }
}

// Unlike UnequipSlots, it does not look at what the slot holds; a valid slot number is passed on
// even when the slot is empty.
void UnequipSquadWargearBySlot(const char* squadName, int slot)
{
    CampaignState* state = OpenState();
    const int32_t index = state != nullptr ? FindSquadIndex(*state, squadName) : -1;
    if (index >= 0 && static_cast<uint32_t>(slot) < kSlotCount)
    {
        state->Unequip(index, slot, -1);
    }
}

// The type is checked first, so a number outside 0 to 5 does nothing. All slots holding that type
// are emptied, which can be several for accessories.
void UnequipSquadWargearByType(const char* squadName, int type)
{
    if (static_cast<uint32_t>(type) < kWargearTypeCount)
    {
        UnequipSlots(squadName, false,
                     [type](const PropertyBagGroup& wargear)
                     { return GetWargearType(&wargear) == type; });
    }
}

// ---- Comments -----------------------------------------------------------------------------

void AddSquadComment(const char* squad, int tooltip, LuaBinding::StackVarTable lines)
{
    // An empty squad name is turned into null, the same value AddNPCComment passes, so such a call
    // becomes an NPC comment.
    AddCampaignComment(IsEmpty(squad) ? nullptr : squad, tooltip, lines.state, lines.index);
}

void AddNPCComment(int tooltip, LuaBinding::StackVarTable lines)
{
    AddCampaignComment(nullptr, tooltip, lines.state, lines.index);
}

void ClearNPCComments()
{
    ClearAllNPCComments();
}

// ---- Profile values -----------------------------------------------------------------------

// The text as C's atoi reads it: leading blanks, a sign, then the digits up to the first
// other character; 0 when no digit follows. A value beyond int stops at int's limit.
int ParseProfileInt(std::string_view text)
{
    size_t start = 0;
    // The cast to unsigned char is needed because isspace is undefined for negative char values,
    // such as non-ASCII bytes.
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])) != 0)
    {
        ++start;
    }
    // from_chars accepts a minus sign but neither leading blanks nor a plus sign, so both are
    // stepped over by hand: " +42abc" is read from the 4 and gives 42.
    if (start < text.size() && text[start] == '+')
    {
        ++start;
        // Without this, "+-5" would lose its plus and be read as -5; atoi allows one sign and
        // gives 0.
        if (start < text.size() && text[start] == '-')
        {
            return 0;
        }
    }
    int value = 0;
    const char* first = text.data() + start;
    const std::from_chars_result result = std::from_chars(first, text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range)
    {
        // Reading the first character is valid here, since the range error means digits were
        // found. "99999999999" gives 2147483647 and "-99999999999" gives -2147483648.
        return *first == '-' ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return result.ec == std::errc() ? value : 0;
}

// The text read is thrown away; only success counts. A key stored with an empty text therefore
// still exists.
bool ProfileStringExists(const char* key)
{
    const CampaignState* state = State();
    std::string value;
    return state != nullptr && key != nullptr && state->GetProfileString(key, value);
}

// A null value is stored as "", not treated as removal of the key. Only a null key is refused; an
// empty one is passed on.
void SetProfileString(const char* key, const char* value)
{
    if (CampaignState* state = State(); state != nullptr && key != nullptr)
    {
        state->SetProfileString(key, value != nullptr ? value : "");
    }
}

bool ReadProfileValue(const char* key, std::string& out)
{
    const CampaignState* state = State();
    return state != nullptr && key != nullptr && state->GetProfileString(key, out);
}

const char* GetProfileString(const char* key)
{
    // Reads into the shared buffer because the returned pointer must outlive this function. The
    // next call overwrites it, so the text has to be used or copied before then.
    std::string& text = CampaignLua::ProfileText();
    if (!ReadProfileValue(key, text))
    {
        ThrowLuaBindingException("Campaign_GetString: key '%s' not found!",
                                 key != nullptr ? key : "");
    }
    return text.c_str();
}

void SetProfileInt(const char* key, int value)
{
    // Integers are stored as decimal text under the same keys as strings, so GetProfileString can
    // read them too. The temporary string lives until the call returns.
    SetProfileString(key, std::to_string(value).c_str());
}

// Raises only for a missing key. Text that does not start with a number, such as "abc", gives 0
// without an error.
int GetProfileInt(const char* key)
{
    std::string text;
    if (!ReadProfileValue(key, text))
    {
        ThrowLuaBindingException("Campaign_GetProfileInt: key '%s' not found!",
                                 key != nullptr ? key : "");
    }
    return ParseProfileInt(text);
}
}  // namespace

CampaignWarRoom* CampaignWarRoom::GetOpen()
{
    return g_openWarRoom;
}

// Stores the pointer without taking ownership, replacing any earlier one. Whoever owns the war
// room must pass null before destroying it, or later script calls would use a dead object.
void CampaignWarRoom::SetOpen(CampaignWarRoom* warRoom)
{
    g_openWarRoom = warRoom;
}

std::string& CampaignLua::ProfileText()
{
    // Static, so the text survives between calls and its address stays fixed; all users share this
    // one string.
    static std::string text;
    return text;
}

bool CampaignLua::Register(Velloc& state)
{
    // Binds one function and stores the resulting object in the state. The parameter is auto
    // because each function has its own signature, from which the binding is made. The name given
    // is what scripts call, so renaming one breaks the scripts that use it, while the C++ names
    // are free to change.
    auto bind = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    // Progress, missions and planets
    bind("Campaign_GetDay", &GetDay);
    // The member function is picked at compile time, so a new yes-or-no check by name needs only a
    // line like this, with the null and empty checks already in NameTest.
    bind("Campaign_IsMissionComplete", &NameTest<&CampaignState::IsMissionCompleted>);
    bind("Campaign_IsMissionExpired", &NameTest<&CampaignState::IsMissionExpired>);
    bind("Campaign_IsMissionActive", &NameTest<&CampaignState::IsMissionActive>);
    bind("Campaign_GetDaysUntilMissionExpiry", &GetDaysUntilMissionExpiry);
    bind("Campaign_IsGoalComplete", &NameTest<&CampaignState::IsGoalCompleted>);
    bind("Campaign_IsGoalExpired", &NameTest<&CampaignState::IsGoalExpired>);
    bind("Campaign_SetLocationLocked", &SetLocationLocked);
    bind("Campaign_IsLocationLocked", &IsLocationLocked);
    bind("Campaign_SetStratagemOwnership", &SetStratagemOwnership);
    bind("Campaign_GetStratagemOwnership", &GetStratagemOwnership);
    bind("Campaign_SetStratagemThreatened", &SetStratagemThreatened);
    bind("Campaign_IsStratagemThreatened", &IsStratagemThreatened);
    bind("Campaign_ModifyVyrmidRating", &ModifyVyrmidRating);
    bind("Campaign_SetVyrmidRating", &SetVyrmidRating);
    bind("Campaign_GetVyrmidRating", &GetVyrmidRating);
    bind("Campaign_GetEventExecutedCount", &GetEventExecutedCount);
    bind("Campaign_GetOwnedStratagemCount", &GetOwnedStratagemCount);
    bind("Campaign_ForceImmediateActivation", &ForceImmediateActivation);
    bind("Campaign_GetCurrentPlayerPlanet", &GetCurrentPlayerPlanet);
    bind("Campaign_GetCurrentEventPlanet", &GetCurrentEventPlanet);
    bind("Campaign_PlaySpeech", &PlaySpeech);
    bind("Campaign_ResetDeployments", &ResetDeployments);
    bind("Campaign_GetDeploymentsRemaining", &GetDeploymentsRemaining);
    bind("Campaign_GetKillCount", &GetKillCount);
    bind("Campaign_GetCompletedMissionCountSinceDate", &GetCompletedMissionCountSinceDate);
    bind("Campaign_GetActiveGoalDayAssigned", &GetActiveGoalDayAssigned);
    bind("Campaign_GetGoalKillCount", &GetGoalKillCount);
    bind("Campaign_GetStratagemLastOwnershipChangeDayCount",
         &GetStratagemLastOwnershipChangeDayCount);
    bind("Campaign_IsPlanetLocked", &IsPlanetLocked);
    bind("Campaign_GetMissionLocation", &GetMissionLocation);
    bind("Campaign_SetUIVisibility", &SetUIVisibility);
    bind("Campaign_AddNotification", &AddNotification);
    bind("Campaign_GetMissionAtLocation", &GetMissionAtLocation);
    bind("Campaign_PlayVideoInBridge", &PlayVideoInBridge);
    bind("Campaign_IsCoop", &IsCoop);
    bind("Campaign_GetCampaignID", &GetCampaignID);
    bind("Campaign_SetComplete", &SetComplete);
    bind("Campaign_SetCompleteExtended", &SetCompleteExtended);
    bind("Campaign_GetCampaignDifficulty", &GetCampaignDifficulty);
    bind("Campaign_GetDeployedMissionID", &GetDeployedMissionID);
    bind("Campaign_AddDeployments", &AddDeployments);
    bind("Campaign_ResetGoalKillCount", &ResetGoalKillCount);
    bind("Campaign_AddPlayerUpgrade", &AddPlayerUpgrade);
    bind("Campaign_ToggleStarVisibility", &ToggleStarVisibility);
    bind("Campaign_ChangePlanet", &ChangePlanet);
    bind("Campaign_IsCommandLineOptionSet", &IsCommandLineOptionSet);
    // Squads, wargear, comments and profile values
    bind("Campaign_SetSquadLocked", &SetSquadLocked);
    bind("Campaign_SetSquadOwner", &SetSquadOwner);
    bind("Campaign_SetSquadPreferredOwner", &SetSquadPreferredOwner);
    bind("Campaign_GetAverageSquadLevel", &GetAverageSquadLevel);
    bind("Campaign_GetHighestSquadLevel", &GetHighestSquadLevel);
    bind("Campaign_GrantExperienceToSquad", &GrantExperienceToSquad);
    bind("Campaign_GetSquadExperience", &GetSquadExperience);
    bind("Campaign_SetSquadLevel", &SetSquadLevel);
    bind("Campaign_GetSquadSpendableAttributePoints", &GetSquadSpendableAttributePoints);
    bind("Campaign_SetSquadAttribute", &SetSquadAttribute);
    bind("Campaign_ModifySquadAttribute", &ModifySquadAttribute);
    bind("Campaign_GetSquadAttributeSpent", &GetSquadAttributeSpent);
    bind("Campaign_ProfileStringExists", &ProfileStringExists);
    bind("Campaign_SetProfileString", &SetProfileString);
    bind("Campaign_GetProfileString", &GetProfileString);
    bind("Campaign_SetProfileInt", &SetProfileInt);
    bind("Campaign_GetProfileInt", &GetProfileInt);
    bind("Campaign_PingWargear", &PingWargear);
    bind("Campaign_GetSquad", &GetSquadTable);
    bind("Campaign_PingSquadTab", &PingSquadTab);
    bind("Campaign_DeEquipSquadWargear", &DeEquipSquadWargear);
    bind("Campaign_GetSquadCount", &GetSquadCount);
    bind("Campaign_GetSquadPBGAt", &GetSquadPBGAt);
    bind("Campaign_GetInventoryForSquad", &GetInventoryForSquad);
    bind("Campaign_AddSquadComment", &AddSquadComment);
    bind("Campaign_AddNPCComment", &AddNPCComment);
    bind("Campaign_ClearAllNPCComments", &ClearNPCComments);
    bind("Campaign_ResetSquadPreferredOwners", &ResetSquadPreferredOwners);
    bind("Campaign_GetAllInventoryWargear", &GetAllInventoryWargear);
    bind("Campaign_HasWargearInInventory", &HasWargearInInventory);
    bind("Campaign_IsWargearNew", &IsWargearNew);
    bind("Campaign_GetSquadWithWargearEquipped", &GetSquadWithWargearEquipped);
    bind("Campaign_GetAllNewWargear", &GetAllNewWargear);
    bind("Campaign_AddWargearToInventory", &AddWargearToInventory);
    bind("Campaign_RemoveWargearFromInventory", &RemoveWargearFromInventory);
    bind("Campaign_HasWargearBeenDestroyed", &HasWargearBeenDestroyed);
    bind("Campaign_UnequipSquadWargearPiece", &UnequipSquadWargearPiece);
    bind("Campaign_UnequipSquadWargearBySlot", &UnequipSquadWargearBySlot);
    bind("Campaign_UnequipSquadWargearByType", &UnequipSquadWargearByType);
    bind("Campaign_GetSquadInDoubt", &GetSquadInDoubt);
    bind("Campaign_SetSquadInDoubt", &SetSquadInDoubt);
    bind("Campaign_SetSquadLockedIfDoubting", &SetSquadLockedIfDoubting);
    bind("Campaign_ReplaceSquad", &ReplaceSquad);
    // The constants go into the same state as the functions, so scripts there can use both
    // together.
    SetLuaConstants(state, kConstants);
    return true;
}
