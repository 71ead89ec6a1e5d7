// Squad owners and deployment: who fields which squad on which deployment tab, whether the
// selection is complete, the order of the deployment screens, the deployment itself, the end of
// the mission and the mission's atmosphere preset.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/content.h"
#include "engine/filesystem/filepath.h"
#include "game/gamemod/campaign/campaignlocation.h"
#include "game/gamemod/campaign/campaignluastate.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntrace.h"
#include "game/gamemod/campaign/campaigntuning.h"
#include "game/gamemod/campaign/campaignutil.h"
#include "game/gamemod/mod/modsetup.h"

namespace
{
// The content category of squad ownership messages.
constexpr int kSquadContentCategory = 14;
// The file layer refuses a separator right after the alias, so the folder follows it directly.
constexpr const char* kAtmosphereFolder = "DATA:MAPS/Atmospheres/";
// Added to built paths only; an override has to bring its own extension.
constexpr const char* kAtmosphereExtension = ".atmospherepreset";

bool IsNetworked()
{
    return CampaignManager::IsNetworkCampaign();
}

// Null when there is no campaign manager, and handed on to GetCoopOwnerValue as it is.
const CampaignNetwork* Network()
{
    const CampaignManager* manager = CampaignManager::Instance();
    return manager != nullptr ? manager->GetNetwork() : nullptr;
}

// Outside a network campaign there is no client to field squads, so the client's squads go to the
// host.
int32_t EffectiveOwner(int32_t owner)
{
    return owner == CampaignSquad::OwnerClient && !IsNetworked() ? CampaignSquad::OwnerHost : owner;
}

// Counts the squad against its owner's limit; a squad over the limit is left unowned.
void CountOrUnassign(CampaignState& state, int32_t index, std::array<int32_t, 3>& counts)
{
    // The index must name an existing squad; both callers have tested it for null.
    const int32_t owner = state.GetSquad(index)->GetOwner();
    if (owner <= CampaignSquad::OwnerNone || owner >= static_cast<int32_t>(counts.size()))
    {
        return;
    }
    // Uses the caller's running counts, not CountSquadsOfOwner, because the squad already bears
    // its owner here and would be counted against itself.
    if (counts[static_cast<size_t>(owner)] >= CampaignState::kMaxSquadsPerOwner)
    {
        state.SetSquadOwner(index, CampaignSquad::OwnerNone, -1);
        return;
    }
    ++counts[static_cast<size_t>(owner)];
}
}  // namespace

// Squads that deployment skips take up no place in the owner's limit.
int32_t CampaignState::CountSquadsOfOwner(int32_t owner) const
{
    return static_cast<int32_t>(std::count_if(m_Squads.begin(), m_Squads.end(),
                                              [owner](const auto& squad) {
                                                  return squad != nullptr &&
                                                         !squad->IsSkippedByDeployment() &&
                                                         squad->GetOwner() == owner;
                                              }));
}

// Gives a squad to an owner on the wanted tab, or on a free one when the tab is negative or taken.
// A change that would exceed the owner's limit is logged and leaves the squad untouched.
void CampaignState::SetSquadOwner(int32_t squadIndex, int32_t owner, int32_t tab)
{
    CampaignSquad* squad = GetSquad(squadIndex);
    if (squad == nullptr)
    {
        return;
    }
    // Comes first so that the limit and the tab search below apply to the owner the squad will
    // really have.
    owner = EffectiveOwner(owner);
    // Tests only a change to another owner, so a squad can still switch tabs while its owner is at
    // the limit.
    if (owner != CampaignSquad::OwnerNone && !squad->IsSkippedByDeployment() &&
        owner != squad->GetOwner() && CountSquadsOfOwner(owner) >= kMaxSquadsPerOwner)
    {
        dbContent::LogMessage(dbContent::MT_Error, kSquadContentCategory, "unknown",
                              "Attempted to set squad %s to owner %d when there was already the "
                              "maximum number of squads unlocked.",
                              squad->GetBlueprint()->GetFilename().c_str(), owner);
        return;
    }
    // The squad gives up its old tab first, so that its own place does not count as taken when a
    // free tab is looked for.
    if (owner == squad->GetOwner())
    {
        squad->SetOwner(owner, -1);
    }
    if (owner == CampaignSquad::OwnerNone)
    {
        tab = -1;
    }
    else
    {
        // Tabs are separate for each owner, so host and client may both use tab 0. The squad
        // itself is left out of the comparison.
        const bool held = tab >= 0 && std::any_of(m_Squads.begin(), m_Squads.end(),
                                                  [squad, owner, tab](const auto& other)
                                                  {
                                                      return other != nullptr &&
                                                             other.get() != squad &&
                                                             !other->IsSkippedByDeployment() &&
                                                             other->GetOwner() == owner &&
                                                             other->GetSquadTabIndex() == tab;
                                                  });
        if (tab < 0 || held)
        {
            tab = GetFreeSquadTab(owner);
        }
    }
    squad->SetOwner(owner, tab);
}

// Rebuilds ownership from nothing: in a network campaign the preferred owners are served first,
// then each squad still unowned gets its default owner. Both passes share one set of counts, so
// preferences take up places before defaults do.
void CampaignState::ReassignSquadOwners()
{
    // All squads are cleared before any is assigned, so that old owners and tabs do not block the
    // new ones.
    for (const auto& squad : m_Squads)
    {
        if (squad != nullptr)
        {
            squad->SetOwner(CampaignSquad::OwnerNone, -1);
        }
    }
    std::array<int32_t, 3> counts{};
    if (IsNetworked())
    {
        for (int32_t i = 0; i < GetSquadCount(); ++i)
        {
            CampaignSquad* squad = GetSquad(i);
            if (squad == nullptr || squad->GetPreferredOwner() == CampaignSquad::OwnerNone)
            {
                continue;
            }
            const int32_t owner = squad->GetPreferredOwner();
            squad->SetOwner(owner, GetFreeSquadTab(owner));
            CountOrUnassign(*this, i, counts);
        }
    }
    for (int32_t i = 0; i < GetSquadCount(); ++i)
    {
        CampaignSquad* squad = GetSquad(i);
        // A squad that lost its preferred place to the limit is unowned again and gets a second
        // chance here through its default owner.
        if (squad == nullptr || squad->IsSkippedByDeployment() ||
            squad->GetOwner() != CampaignSquad::OwnerNone)
        {
            continue;
        }
        squad->AssignDefaultOwner();
        CountOrUnassign(*this, i, counts);
    }
}

// Checks that the selection is both consistent and full. One misplaced squad, such as a client's
// squad outside a network campaign or two squads on one tab, makes it incomplete whatever the
// numbers.
bool CampaignState::IsSquadSelectionComplete() const
{
    const bool networked = IsNetworked();
    const int32_t available = CountAvailableSquads();
    std::array<int32_t, 3> counts{};
    std::array<uint32_t, 3> masks{};
    for (const auto& squad : m_Squads)
    {
        if (squad == nullptr || squad->IsSkippedByDeployment())
        {
            continue;
        }
        const int32_t owner = squad->GetOwner();
        if (owner != CampaignSquad::OwnerHost && owner != CampaignSquad::OwnerClient)
        {
            continue;
        }
        if (owner == CampaignSquad::OwnerClient && !networked)
        {
            return false;
        }
        const int32_t tab = squad->GetSquadTabIndex();
        const size_t o = static_cast<size_t>(owner);
        // The range tests stand before the shift, which needs a valid bit number. Each tab is one
        // bit of its owner's mask: tabs 0 and 2 give 5, and a second squad on tab 2 meets bit 4
        // and fails.
        if (counts[o] >= kMaxSquadsPerOwner || tab < 0 || tab > kMaxSquadTab ||
            (masks[o] & (1u << tab)) != 0)
        {
            return false;
        }
        ++counts[o];
        masks[o] |= 1u << tab;
    }
    const int32_t host = counts[CampaignSquad::OwnerHost];
    if (networked)
    {
        // The two players are counted together, so when too few squads exist to fill both sides,
        // fielding all of them is enough however they are split.
        const int32_t both = host + counts[CampaignSquad::OwnerClient];
        return both >= 2 * kMaxSquadsPerOwner || both >= available;
    }
    // The loop has already refused more than the limit, so equality is enough. With two squads
    // available and a higher limit, two are enough.
    return host == kMaxSquadsPerOwner || host >= available;
}

// Sorts the squads into the local player's, the partner's and the rest. A caller passes null for a
// list it does not want.
void CampaignState::GetDeploymentOrder(DeploymentList* local, DeploymentList* partner,
                                       DeploymentList* other) const
{
    const int32_t localOwner = GetCoopOwnerValue(0, Network());
    const int32_t partnerOwner = GetCoopOwnerValue(1, Network());
    DeploymentList lists[3];
    for (int32_t i = 0; i < GetSquadCount(); ++i)
    {
        const CampaignSquad* squad = GetSquad(i);
        if (squad == nullptr || squad->IsSkippedByDeployment())
        {
            continue;
        }
        const int32_t owner = squad->GetOwner();
        // The last list takes the unowned squads too. It is left in squad order, since only the
        // first two are sorted by tab.
        const size_t list = owner == localOwner ? 0 : owner == partnerOwner ? 1 : 2;
        lists[list].push_back({squad->GetSquadTabIndex(), i});
    }
    // Squad order is kept among equal tabs; every negative tab sorts first.
    const auto byTab = [](const DeploymentSlot& a, const DeploymentSlot& b)
    { return std::max(a.tab, -1) < std::max(b.tab, -1); };
    std::stable_sort(lists[0].begin(), lists[0].end(), byTab);
    std::stable_sort(lists[1].begin(), lists[1].end(), byTab);
    DeploymentList* outs[3] = {local, partner, other};
    for (size_t i = 0; i < 3; ++i)
    {
        if (outs[i] != nullptr)
        {
            *outs[i] = std::move(lists[i]);
        }
    }
}

// Gives the place on the deployment screens counted from 1, local player's squads first, or -1 for
// a squad that is missing, skipped or unowned.
int32_t CampaignState::GetSquadDeploymentPosition(int32_t squadIndex) const
{
    const CampaignSquad* squad = GetSquad(squadIndex);
    if (squad == nullptr || squad->IsSkippedByDeployment() ||
        squad->GetOwner() == CampaignSquad::OwnerNone)
    {
        return -1;
    }
    DeploymentList local;
    DeploymentList partner;
    GetDeploymentOrder(&local, &partner, nullptr);
    const auto place = [squadIndex](const DeploymentList& list)
    {
        const auto found =
            std::find_if(list.begin(), list.end(),
                         [squadIndex](const auto& slot) { return slot.squadIndex == squadIndex; });
        return static_cast<int32_t>(found - list.begin());
    };
    if (squad->GetOwner() == GetCoopOwnerValue(0, Network()))
    {
        return 1 + place(local);
    }
    // With three local squads, the partner's second one is 3 + 1 + 1 = 5.
    return static_cast<int32_t>(local.size()) + 1 + place(partner);
}

// Separates what happens once per mission from what happens on each start: a redeploy costs no
// deployment, leaves the mission's counters alone and keeps the dropped wargear, but comments are
// cleared and squads recorded again.
void CampaignState::OnDeploy(bool redeploy)
{
    // The state must be registered just once, and OnMissionOver is what removes it, so a second
    // deployment may find it already listening.
    if (GameEventSys* events = GameEventSys::Instance();
        events != nullptr && !events->HasListener(this))
    {
        events->AddListener(this);
    }
    ++m_DeploymentsToday;
    CampaignMission* mission = GetCurrentMission();
    if (mission != nullptr && !redeploy)
    {
        const int32_t kind = mission->GetKind();
        // The kind is used as an index, so a value outside the table is left uncounted.
        if (kind >= 0 && static_cast<size_t>(kind) < m_DeployCountTotal.size())
        {
            ++m_DeployCountTotal[static_cast<size_t>(kind)];
        }
        mission->SetDeployCount(mission->GetDeployCount() + 1);
        mission->SetKillCount(0);
        mission->SetPotentialEnemyCount(0);
        if (CampaignLocation* location = mission->GetLocation())
        {
            // GetMissionAtmosphere uses this count to move on through the location's weather.
            ++location->deployCount;
        }
        if (m_LuaState != nullptr)
        {
            CampaignLuaState::Call(mission->GetSourcePath(), *m_LuaState, "OnDeploy");
        }
        // Spends the day's deployment; once none remains, MiddleOfDay ends the day on the next
        // Update.
        --m_DeployCountRemaining;
    }
    m_SquadComments.clear();
    m_NpcComments.clear();
    if (!redeploy)
    {
        m_DroppedWargearPGBVector.clear();
        m_DroppedThisDeployment.clear();
    }
    // Records the stats and spent attribute points of all squads as they stand now, whether or not
    // they are fielded.
    for (const auto& squad : m_Squads)
    {
        if (squad == nullptr)
        {
            continue;
        }
        CampaignSquadStats stats;
        squad->ComputeStats(stats);
        squad->SetDeployedStats(stats);
        AttributePoints spent;
        for (uint32_t category = 0; category < AttributePoints::kCategoryCount; ++category)
        {
            spent.Set(squad->GetSpentAttributePoints(category), category);
        }
        squad->SetDeployedAttributePoints(spent);
    }
}

// The listener is removed in either case. Despite its name, skipScripts also passes over the
// dropped wargear and the trait unlocks.
void CampaignState::OnMissionOver(bool skipScripts)
{
    if (GameEventSys* events = GameEventSys::Instance();
        events != nullptr && events->HasListener(this))
    {
        events->RemoveListener(this);
    }
    if (skipScripts)
    {
        return;
    }
    if (m_LuaState != nullptr)
    {
        const CampaignMission* mission = GetCurrentMission();
        bool ignored = false;
        // The script is called even without a current mission, with an empty id, and its answer is
        // not used.
        CampaignLuaState::CallOnMissionOver(CampaignTuning::kPath, *m_LuaState,
                                            mission != nullptr ? mission->GetId() : "", ignored);
    }
    CollectDroppedWargear();
    RunOnTraitUnlock();
}

// Writes the preset's path to the buffer and returns true only if the file exists. An override
// wins, then vyrmid weather, then the location's own postfixes.
bool CampaignState::GetMissionAtmosphere(char* buffer, size_t size) const
{
    const CampaignMission* mission = GetCurrentMission();
    const CampaignLocation* location = mission != nullptr ? mission->GetLocation() : nullptr;
    const CampaignPlanet* planet = GetCurrentPlanet();
    // Without a current planet, the one that holds the mission's location stands in.
    if (planet == nullptr && location != nullptr)
    {
        planet = location->GetParent();
    }
    if (buffer == nullptr || size == 0 || location == nullptr || planet == nullptr)
    {
        return false;
    }
    std::string path;
    if (mission->GetAtmosphereOverride()[0] != '\0')
    {
        path = mission->GetAtmosphereOverride();
    }
    else
    {
        std::string postfix;
        const int32_t level = GetVyrmidWeatherLevel(*location, *planet);
        if (level == VYRMID_WEATHER_LIGHT)
        {
            postfix = "_VYR_01";
        }
        else if (level == VYRMID_WEATHER_HEAVY)
        {
            postfix = "_VYR_02";
        }
        else
        {
            const auto& postfixes = location->weatherPostfixes;
            const int32_t count = static_cast<int32_t>(postfixes.size());
            const int32_t chosen = location->chosenPostfixIndex;
            // A valid chosen index fixes the weather; any other value lets it rotate with the
            // deployments.
            if (chosen >= 0 && chosen < count)
            {
                postfix = postfixes[static_cast<size_t>(chosen)].data();
            }
            else if (count == 0)
            {
                CampaignTracef("CAMPAIGNSTATE: No valid atmosphere postfix found");
                return false;
            }
            else
            {
                // With three postfixes and four deployments, 4 % 3 = 1 picks the second. A
                // negative count is raised to 0, because its remainder could be negative and fall
                // outside the list.
                const int32_t deploys = std::max(location->deployCount, 0);
                postfix = postfixes[static_cast<size_t>(deploys % count)].data();
            }
        }
        const ModSetup* setup = ModSetup::Instance();
        path.assign(kAtmosphereFolder)
            .append(setup != nullptr ? setup->GetRecord().scenarioFileName : std::string())
            .append(postfix)
            .append(kAtmosphereExtension);
    }
    // Leaves room for the terminator: a buffer of 32 takes at most 31 characters of the path.
    const size_t length = std::min(path.size(), size - 1);
    std::memcpy(buffer, path.data(), length);
    buffer[length] = '\0';
    // Tests the text in the buffer, so a path that was cut short is looked up as cut. On failure
    // the buffer still holds the path that was tried.
    if (fs::FilePath::GetFileType(buffer) != fs::FileTypeFile)
    {
        CampaignTracef("CAMPAIGNSTATE: Failed to load atmosphere: %s", buffer);
        return false;
    }
    return true;
}
