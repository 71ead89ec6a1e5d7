/*
 * Ties the star map movie to the campaign: it wraps the clips of planets, mission blips and army
 * builder in widgets, fills them from the campaign state and hands blip clicks to
 * WarRoomController. Showing the panel runs BuildWidgets, RefreshMissions, RefreshPlanets and
 * RefreshArmyBuilder in that order, since the blips are shown from slot records that need both the
 * widgets and the mission data. Hiding it removes the built widgets and clears their pointers.
 * Handlers find their planet or slot by comparing widget pointers, then reach the campaign by the
 * planet's name. The slots borrow mission names and details from the campaign.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomstarmap.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <utility>
#include <vector>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/content.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "game/game/src/app/appswitches.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/onlineinterfaces.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/chatchannelspanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomcontroller.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomviewport.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"
#include "game/game/src/frontend/scaleformfrontend/warroomcalls.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignlocation.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignnetwork.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaignutil.h"
#include "game/gamemod/campaign/missionhistoryentry.h"
#include "game/gamemod/contentmanagement/modachievement.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sftext.h"
#include "shared/network/internal/interfaces/matchinterface.h"

namespace
{
constexpr const char* kContentSource = "WarRoomStarmap::SetupMissionBlipsRewards";
constexpr int32_t kSessionRole = 0;
// Seven fixed values and up to three reward names; OnBlipRollOver fills them by position, so the
// count and the order there must change together.
constexpr int32_t kInfoPanelArgs = 10;
constexpr int32_t kArmyTooltipKind = 5;

// Declared ahead because QueryCampaignUnlockName uses it before its definition.
std::string Cut(std::string_view text);

// The unlock data comes back through info.name, which points at the local pointer. If the query
// leaves that pointer null, the result is an empty string and the reward gets no text.
std::string QueryCampaignUnlockName(const PropertyBagGroup& reward)
{
    const LocString* name = nullptr;
    ArmyBuilderUnlockInfo info;
    info.name = &name;
    info.reward = &reward;
    CampaignUtil::GetArmyBuilderUnlockedData(info);
    return name != nullptr ? Cut(Localizer::LocString2String(*name)) : std::string();
}

// Shared by all instances of the panel; SetupMissionBlipsRewards calls it without a null test, so
// it must hold a function at all times.
WarRoomStarmap::UnlockNameQuery g_unlockNameQuery = &QueryCampaignUnlockName;

// Without a match interface the answer is false, so RefreshPlanets then neither records nor sends
// a planet's reveal.
bool IsHostingMatch()
{
    const Net::MatchInterface* match = FEHelper::GetMatchInterface();
    return match != nullptr && match->IsHost();
}

// "/<name>" and the child's path below it.
std::string Path(const std::string& name, const char* child = "")
{
    return "/" + name + child;
}

// Slot numbers are zero-based and padded to two digits: planet "vesta", slot 3 and
// "mission_complete" give "/vesta/missions/mission_03/mission_complete". A path over 511
// characters is cut by snprintf.
std::string SlotPath(const std::string& planet, int32_t slot, const char* blip)
{
    char path[512];
    std::snprintf(path, sizeof(path), "/%s/missions/mission_%02d/%s", planet.c_str(), slot, blip);
    return path;
}

// Keeps at most kTextSize - 1 bytes, the length that fits a buffer of kTextSize with its
// terminator. Shorter and empty texts pass through unchanged.
std::string Cut(std::string_view text)
{
    return std::string(text.substr(0, WarRoomStarmap::kTextSize - 1));
}

// Adds one step of progress to the achievement at this index; does nothing while there is no
// achievement object.
void AddAchievementProgress(int32_t row)
{
    if (ModAchievement* achievements = ModAchievement::Instance())
    {
        achievements->AddProgressByIndex(row, 1, kSessionRole);
    }
}

}  // namespace

WarRoomStarmap::WarRoomStarmap() : SFMovie(kMovieName)
{
    CreateWidgets();
}

WarRoomStarmap::WarRoomStarmap(GFxMovieView* view) : SFMovie(view, kMovieName)
{
    CreateWidgets();
}

// The slot is cleared only while it still holds this movie's id. Otherwise destroying an old panel
// would unregister a newer one that has taken the slot.
WarRoomStarmap::~WarRoomStarmap()
{
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

// The cast also yields null when the slot holds a movie of another type, so callers need just one
// null test.
WarRoomStarmap* WarRoomStarmap::Find()
{
    return dynamic_cast<WarRoomStarmap*>(FindPanelMovie(kPanelSlot));
}

// Makes the widgets that live as long as the movie. They are kept out of m_built, so RemoveWidgets
// leaves them alone, and code elsewhere in the class uses m_dimmer and m_replay without a null
// test.
void WarRoomStarmap::CreateWidgets()
{
    m_dimmer = AddBoundWidget(new SFWidget(this, "/dimmer"));
    m_dimmer->SetVisible(false);
    m_replay = static_cast<SFButton*>(AddBoundWidget(new SFButton(this, "/replay_movie_btn")));
    m_replay->SetVisible(false);
    m_replay->SetHoverDelegate(SFWidget::Hover_RollOver,
                               fastdelegate::MakeDelegate(this, &WarRoomStarmap::OnRollOverSound));
    m_replay->SetPressDelegate(SFWidget::Press_Release,
                               fastdelegate::MakeDelegate(this, &WarRoomStarmap::OnReplayRelease));
    // The movie raises this event with a clip path; the handler then shows the blips of the planet
    // at the end of that path.
    AddCallback(Dictionary::Instance().GetKey("OnPlanetRevealed"),
                fastdelegate::MakeDelegate(this, &WarRoomStarmap::OnPlanetRevealed));
    SetPanelMovieID(kPanelSlot, GetMovieId());
}

// Returns an empty string when the mission has no enemy or the race name is empty or unusable;
// RefreshMissions then leaves the slot without a race picture.
std::string WarRoomStarmap::GetMissionRaceImagePath(const CampaignMission& mission)
{
    const MissionPlayerEntry* enemy = mission.GetEnemyPlayer();
    // The race's name goes into a picture path: only a plain name is taken.
    if (enemy == nullptr || enemy->race[0] == '\0' ||
        !fs::FilePath::IsPlainFileName(enemy->race.data()))
    {
        return {};
    }
    // Zeroed first, so it reads as an empty string if nothing is written to it.
    CampaignText path{};
    BuildPlanetRaceImagePath(path, enemy->race.data());
    return path.data();
}

// ---- Visibility and placement

void WarRoomStarmap::OnVisibilityChanged()
{
    if (IsVisible())
    {
        // The build comes first because it resets the planet records it fills, slots included.
        // RefreshPlanets comes after RefreshMissions because it shows blips by the slot states set
        // there.
        BuildWidgets();
        RefreshMissions();
        // No intro on opening: an unlocked planet that has not been revealed yet keeps its frame
        // and its blips stay hidden until a refresh asks for the intro.
        RefreshPlanets(false);
        RefreshArmyBuilder();
        const CampaignState* state = CampaignManager::CurrentState();
        m_replay->SetVisible(state != nullptr && state->GetCompletedMissionCount() > 0);
        DockChatPanel(true);
        return;
    }
    // The dimmer is not part of the build, so it has to be hidden by hand or it would still cover
    // the map at the next show.
    m_dimmer->SetVisible(false);
    RemoveWidgets();
    DockChatPanel(false);
}

// Places the movie through the shared War Room fit, then tells it and the chat panel how far it
// was shifted sideways.
void WarRoomStarmap::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                    int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    // Leaves the caller's values untouched for an empty window or movie, for which no fit can be
    // worked out.
    if (width <= 0 || height <= 0 || movieWidth <= 0 || movieHeight <= 0)
    {
        return;
    }
    const WarRoomFit fit = FitWarRoomPanelPlaced(WarRoomPanelSide::Centre, width, height, scale,
                                                 left, top, movieWidth, movieHeight);
    // Dividing by the fitted scale turns the left edge into the movie's own units: a left of 240
    // at scale 1.5 is sent as 160.
    const double offset = static_cast<double>(left) / static_cast<double>(fit.scale);
    SFCallInvoke(this, "Receive_SetXOffset", {GFxValue::MakeNumber(offset)});
    // The chat markers get the same offset so that they stay in line with the map; with the
    // no-chat switch set the chat panel is left alone.
    if (!AppSwitches::Exist(kNoChatLobbyOption))
    {
        if (SFMovie* chat = FindPanelMovie(ChatChannelsPanel::kPanelSlot))
        {
            FEHelpers::WarRoom::SetMarkerXOffset(chat, 0.0, offset);
        }
    }
}

// Chat takes marker position 0 while the map is shown and 1 once it is hidden. A chat panel that
// is not registered is skipped.
void WarRoomStarmap::DockChatPanel(bool docked)
{
    if (AppSwitches::Exist(kNoChatLobbyOption))
    {
        return;
    }
    if (SFMovie* chat = FindPanelMovie(ChatChannelsPanel::kPanelSlot))
    {
        FEHelpers::ChatChannels::SetMarkerPosition(chat, docked ? 0 : 1);
    }
}

// ---- Build

void WarRoomStarmap::BuildWidgets()
{
    // Makes a repeated show harmless: the previous set goes before a new one is bound to the same
    // clips.
    RemoveWidgets();
    const CampaignState* state = CampaignManager::CurrentState();
    // Widgets made for one showing must go through this helper. One bound without being listed in
    // m_built would outlive RemoveWidgets.
    auto add = [this](SFWidget* widget)
    {
        AddBoundWidget(widget);
        m_built.push_back(widget);
        return widget;
    };
    m_planetCount = 0;
    // The campaign's count is capped at the size of m_planets. Without a campaign no planets are
    // built, but the details box and the army builder still are.
    const int32_t count = state != nullptr ? std::min(state->GetPlanetCount(), kMaxPlanets) : 0;
    for (int32_t index = 0; index < count; ++index)
    {
        const CampaignPlanet* source = state->GetPlanet(index);
        Planet& planet = m_planets[static_cast<size_t>(index)];
        // This also wipes the slot records that RemoveWidgets kept, so RefreshMissions has to run
        // after a build.
        planet = Planet{};
        // Counted before the null test, so a missing planet still takes up its index.
        // RefreshMissions writes to m_planets by campaign index and relies on the two staying in
        // step; the skipped record has no name and null widgets.
        ++m_planetCount;
        if (source == nullptr)
        {
            continue;
        }
        // The planet's id doubles as the name of its clip, so all of the paths below are made from
        // it.
        planet.name = source->id.data();
        const std::string& name = planet.name;
        planet.clip = add(new SFWidget(this, Path(name).c_str()));
        planet.clip->SetVisible(source->IsStarVisible());
        planet.hitArea = add(new SFWidget(this, Path(name, "/hit_area").c_str()));
        planet.hitArea->SetHoverDelegate(
            SFWidget::Hover_RollOver,
            fastdelegate::MakeDelegate(this, &WarRoomStarmap::OnPlanetRollOver));
        planet.hitArea->SetHoverDelegate(
            SFWidget::Hover_RollOut,
            fastdelegate::MakeDelegate(this, &WarRoomStarmap::OnPlanetRollOut));
        planet.hitArea->SetPressDelegate(
            SFWidget::Press_Release,
            fastdelegate::MakeDelegate(this, &WarRoomStarmap::OnPlanetRelease));
        // The name occurs twice in this path: "vesta" gives "/vesta/all_planets_small/vesta".
        const std::string small = "/" + name + "/all_planets_small/" + name;
        planet.small = static_cast<SFImage*>(add(new SFImage(this, small.c_str())));
        planet.small->SetVisible(true);
        planet.title = static_cast<SFText*>(add(
            new SFText(this, Path(name, "/planet_and_sector_txt/planet_title_mc/txt_mc").c_str())));
        planet.title->SetText(source->GetName().c_str());
        planet.sector = static_cast<SFText*>(add(
            new SFText(this, Path(name, "/planet_and_sector_txt/sector_name_mc/txt_mc").c_str())));
        planet.sector->SetText(source->GetSectorType().c_str());
        for (int32_t slot = 0; slot < kSlotsPerPlanet; ++slot)
        {
            Slot& record = planet.slots[static_cast<size_t>(slot)];
            // The two arrays run in parallel: the widget made for names[n] is stored through
            // blips[n], so their order must match.
            SFWidget** blips[] = {&record.available, &record.completed, &record.final};
            const char* names[] = {"mission_available", "mission_complete", "mission_final_btn"};
            for (size_t blip = 0; blip < 3; ++blip)
            {
                SFWidget* widget =
                    add(new SFWidget(this, SlotPath(name, slot, names[blip]).c_str()));
                // All three blips start hidden; RevealPlanetMissions later shows at most one of
                // them, by the slot's state.
                widget->SetVisible(false);
                widget->SetPressDelegate(
                    SFWidget::Press_Release,
                    fastdelegate::MakeDelegate(this, &WarRoomStarmap::OnBlipRelease));
                widget->SetHoverDelegate(
                    SFWidget::Hover_RollOver,
                    fastdelegate::MakeDelegate(this, &WarRoomStarmap::OnBlipRollOver));
                widget->SetHoverDelegate(
                    SFWidget::Hover_RollOut,
                    fastdelegate::MakeDelegate(this, &WarRoomStarmap::OnBlipRollOut));
                *blips[blip] = widget;
            }
        }
        // These pictures sit in the one details box shared by all planets, under the planet's
        // name. They start hidden so that a click can show just the pair of its own planet.
        planet.detailsImage = static_cast<SFImage*>(
            add(new SFImage(this, ("/planetary_details/planets/" + name).c_str())));
        planet.detailsImage->SetVisible(false);
        planet.locationImage = static_cast<SFImage*>(add(
            new SFImage(this, ("/planetary_details/information/location_images/" + name).c_str())));
        planet.locationImage->SetVisible(false);
    }
    m_details = add(new SFWidget(this, "/planetary_details"));
    m_details->SetVisible(false);
    m_detailsName = static_cast<SFText*>(
        add(new SFText(this, "/planetary_details/information/planet_name_txt")));
    m_detailsGrid =
        static_cast<SFText*>(add(new SFText(this, "/planetary_details/information/grid_id_txt")));
    m_detailsType = static_cast<SFText*>(
        add(new SFText(this, "/planetary_details/information/planet_type_txt")));
    m_detailsPopulation = static_cast<SFText*>(
        add(new SFText(this, "/planetary_details/information/population_txt")));
    m_detailsClose =
        static_cast<SFButton*>(add(new SFButton(this, "/planetary_details/information/close_btn")));
    m_detailsClose->SetHoverDelegate(
        SFWidget::Hover_RollOver,
        fastdelegate::MakeDelegate(this, &WarRoomStarmap::OnRollOverSound));
    m_detailsClose->SetPressDelegate(
        SFWidget::Press_Release, fastdelegate::MakeDelegate(this, &WarRoomStarmap::OnDetailsClose));
    for (int32_t unit = 0; unit < kArmyUnits; ++unit)
    {
        char base[64];
        std::snprintf(base, sizeof(base), "/army_builder/unit0%d", unit);
        ArmyUnit& record = m_army[static_cast<size_t>(unit)];
        // Step -1 is the unit itself and the steps from 0 up are its upgrades, so one loop body
        // builds both kinds of entry.
        for (int32_t upgrade = -1; upgrade < kUnitUpgrades; ++upgrade)
        {
            char path[96];
            std::snprintf(path, sizeof(path), "%s", base);
            if (upgrade >= 0)
            {
                // Unit 2 has the path "/army_builder/unit02" and its upgrade 1
                // "/army_builder/unit02_upgrade01". Both numbers count from zero, and the
                // written-out 0 in the format suits indices of one digit.
                std::snprintf(path, sizeof(path), "%s_upgrade0%d", base, upgrade);
            }
            const std::string root = path;
            ArmyEntry& entry =
                upgrade < 0 ? record.unit : record.upgrades[static_cast<size_t>(upgrade)];
            entry = ArmyEntry{};
            entry.image = static_cast<SFImage*>(add(new SFImage(this, root.c_str())));
            entry.locked =
                static_cast<SFImage*>(add(new SFImage(this, (root + "/locked").c_str())));
            entry.marker = add(new SFWidget(this, (root + "/new_mc").c_str()));
            entry.hit = add(new SFWidget(this, (root + "/hit").c_str()));
            entry.hit->SetPressDelegate(
                SFWidget::Press_Release,
                fastdelegate::MakeDelegate(this, &WarRoomStarmap::OnTrainerUnlock));
            // Nothing of the army builder shows until RefreshArmyBuilder has data for the entry.
            for (SFWidget* widget : {static_cast<SFWidget*>(entry.image),
                                     static_cast<SFWidget*>(entry.locked), entry.marker, entry.hit})
            {
                widget->SetVisible(false);
            }
        }
    }
}

// Removes what BuildWidgets made and nulls each pointer to it. The lookups and the army loop treat
// null pointers and a zero planet count as "not built", so a pointer left behind here would be
// used after its widget has gone.
void WarRoomStarmap::RemoveWidgets()
{
    for (SFWidget* widget : m_built)
    {
        RemoveWidget(widget);
    }
    m_built.clear();
    for (Planet& planet : m_planets)
    {
        // Copied out because resetting the planet below would wipe the slot records as well.
        std::array<Slot, kSlotsPerPlanet> slots = planet.slots;
        planet = Planet{};
        // The slots' records stay; their widgets went with the build.
        for (size_t slot = 0; slot < slots.size(); ++slot)
        {
            slots[slot].available = nullptr;
            slots[slot].completed = nullptr;
            slots[slot].final = nullptr;
        }
        planet.slots = slots;
    }
    // With no planets counted, the searches by name and by widget find nothing until the next
    // build.
    m_planetCount = 0;
    for (ArmyUnit& unit : m_army)
    {
        unit = ArmyUnit{};
    }
    m_details = nullptr;
    m_detailsName = nullptr;
    m_detailsGrid = nullptr;
    m_detailsType = nullptr;
    m_detailsPopulation = nullptr;
    m_detailsClose = nullptr;
}

// ---- Missions

void WarRoomStarmap::SetUnlockNameQuery(UnlockNameQuery query)
{
    // Passing null brings back the campaign's own query.
    g_unlockNameQuery = query != nullptr ? query : &QueryCampaignUnlockName;
}

// Sorts up to three reward groups into the slot's texts by their type, whatever order they come
// in. Null groups are skipped.
void WarRoomStarmap::SetupMissionBlipsRewards(Slot& slot, const PropertyBagGroup* first,
                                              const PropertyBagGroup* second,
                                              const PropertyBagGroup* third)
{
    slot.wargear.clear();
    slot.firstUnlock.clear();
    for (const PropertyBagGroup* group : {first, second, third})
    {
        if (group == nullptr)
        {
            continue;
        }
        if (group->GetType() == BGT_Upgrade)
        {
            const std::string text = Cut(g_unlockNameQuery(*group));
            (slot.firstUnlock.empty() ? slot.firstUnlock : slot.secondUnlock) = text;
        }
        else if (group->GetType() == BGT_Wargear)
        {
            const Wargear* wargear = QueryWargearBag(group);
            // A wargear item without a name adds no text, though the callers' reward count still
            // includes it.
            if (wargear != nullptr && !wargear->name.IsEmpty())
            {
                slot.wargear = Cut(Localizer::LocString2String(wargear->name));
            }
        }
        else
        {
            // Any other type of reward is logged as a content error and otherwise ignored.
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, kContentSource,
                                  "Invalid reward PBG: %s", group->GetFilename().c_str());
        }
    }
}

// Fills the slot records in two passes, first the missions on the map and then the completed ones.
// It touches no widget, so changes show only once RevealPlanetMissions runs for the planet.
void WarRoomStarmap::RefreshMissions()
{
    const CampaignState* state = CampaignManager::CurrentState();
    if (state == nullptr)
    {
        return;
    }
    // Every slot starts empty, so that a mission gone since the last refresh leaves no blip.
    for (Planet& planet : m_planets)
    {
        for (Slot& slot : planet.slots)
        {
            // Only the three widget pointers are carried over; they belong to the build, not to
            // the campaign data being replaced.
            Slot empty;
            empty.available = slot.available;
            empty.completed = slot.completed;
            empty.final = slot.final;
            slot = std::move(empty);
        }
    }
    const CampaignDescription* description = state->GetCampaignRecord();
    const char* lastMission = description != nullptr ? description->GetLastMission() : "";
    // Rewards depend on the player's race, so the same mission can show other rewards in another
    // campaign.
    const std::string raceKey(GetCampaignRaceKey(state->GetRaceBlueprint()));
    const int32_t planets = std::min(state->GetPlanetCount(), kMaxPlanets);
    for (int32_t index = 0; index < planets; ++index)
    {
        const CampaignPlanet* planet = state->GetPlanet(index);
        if (planet == nullptr)
        {
            continue;
        }
        for (const auto& location : planet->locations)
        {
            const CampaignMission* mission = location != nullptr ? location->GetMission() : nullptr;
            if (mission == nullptr)
            {
                continue;
            }
            const int32_t at = mission->GetPlanetBlipId();
            // The blip id picks the slot directly, so a mission whose id lies outside 0 to
            // kSlotsPerPlanet - 1 is left off the map.
            if (at < 0 || at >= kSlotsPerPlanet)
            {
                continue;
            }
            Slot& slot = m_planets[static_cast<size_t>(index)].slots[static_cast<size_t>(at)];
            slot.state = location->IsLocked() ? kSlotLocked : kSlotAvailable;
            // The campaign's last mission takes the final state whether or not its location is
            // locked. An empty id matches nothing, so without a description no blip is final.
            if (*lastMission != '\0' && base::EqualsNoCase(mission->GetId(), lastMission))
            {
                slot.state = kSlotFinal;
                AddAchievementProgress(kFinalMissionAchievement);
            }
            slot.location = Cut(location->id.data());
            if (std::string race = GetMissionRaceImagePath(*mission); !race.empty())
            {
                slot.raceImage = Cut(race);
            }
            if (*mission->GetTooltipBannerPath() != '\0')
            {
                slot.bannerPath = Cut(mission->GetTooltipBannerPath());
            }
            // Only the addresses are kept. The campaign's missions must stay in place until the
            // next refresh or rebuild, as the info panel reads through these pointers on hover.
            slot.name = &mission->GetName();
            slot.details = &mission->GetMissionDetailsText();
            const PropertyBagGroup* guaranteed = mission->GetGuaranteedReward(raceKey.c_str());
            const PropertyBagGroup* category = mission->GetCategoryReward(raceKey.c_str());
            const PropertyBagGroup* ability = mission->GetGlobalAbilityReward(raceKey.c_str());
            SetupMissionBlipsRewards(slot, guaranteed, category, ability);
            // Counts reward groups, not texts: a guaranteed and an ability reward without a
            // category reward give 2, even if one of them has no name to show.
            slot.rewardCount = (guaranteed != nullptr ? 1 : 0) + (category != nullptr ? 1 : 0) +
                               (ability != nullptr ? 1 : 0);
            // Marks the slot as not coming from the mission history.
            slot.record = -1;
        }
    }
    // Runs second so that a completed mission replaces an available one on the same blip. Of two
    // history entries for one blip, the later one stands.
    for (int32_t index = 0; index < state->GetCompletedMissionCount(); ++index)
    {
        const MissionHistoryEntry* record = state->GetCompletedMission(index);
        if (record == nullptr)
        {
            continue;
        }
        const std::string planetName(record->GetPlanetCompletedOn());
        const int32_t planetIndex = state->FindPlanetIndex(planetName.c_str());
        const int32_t at = record->GetCompletedBlipID();
        // An entry whose planet is not in this campaign, or whose blip id is out of range, is
        // skipped.
        if (planetIndex < 0 || planetIndex >= kMaxPlanets || at < 0 || at >= kSlotsPerPlanet)
        {
            continue;
        }
        const CampaignPlanet* planet = state->GetPlanet(planetIndex);
        Slot& slot = m_planets[static_cast<size_t>(planetIndex)].slots[static_cast<size_t>(at)];
        // The index in the history, which a click on the completed blip passes to the controller.
        slot.record = index;
        // On a planet whose star is not visible the record is still filled, but the empty state
        // keeps all three blips hidden.
        slot.state = planet != nullptr && planet->IsStarVisible() ? kSlotCompleted : kSlotEmpty;
        slot.location = Cut(record->GetLocationCompletedOn());
        slot.raceImage = Cut(record->GetEnemyRaceImage());
        slot.bannerPath = Cut(record->GetMissionTooltipBanner());
        slot.name = &record->GetTitle();
        slot.details = &record->GetMissionDetailsText();
        SetupMissionBlipsRewards(slot, record->GetArmyBuilderReward(0),
                                 record->GetArmyBuilderReward(1), record->GetArmyBuilderReward(2));
        slot.rewardCount = record->GetTotalArmyBuilderRewards();
    }
}

// ---- Planets

int32_t WarRoomStarmap::FindPlanetRecord(std::string_view name) const
{
    for (int32_t index = 0; index < m_planetCount; ++index)
    {
        const Planet& planet = m_planets[static_cast<size_t>(index)];
        // Letter case is ignored. Records without a name are passed over, so an empty search name
        // returns -1.
        if (!planet.name.empty() && base::EqualsNoCase(planet.name, name))
        {
            return index;
        }
    }
    return -1;
}

int32_t WarRoomStarmap::FindPlanetRecord(const SFWidget* widget) const
{
    for (int32_t index = 0; index < m_planetCount; ++index)
    {
        const Planet& planet = m_planets[static_cast<size_t>(index)];
        // The null test matters because a skipped planet has null widgets, which a null argument
        // would otherwise match.
        if (widget != nullptr && (planet.hitArea == widget || planet.clip == widget))
        {
            return index;
        }
    }
    return -1;
}

// Brings the planet clips in line with the campaign. Locked planets stay closed, revealed ones
// show their blips at once, and those unlocked but not yet revealed wait for a call with
// playIntro.
void WarRoomStarmap::RefreshPlanets(bool playIntro)
{
    CampaignState* state = CampaignManager::CurrentState();
    if (state == nullptr)
    {
        return;
    }
    const int32_t count = std::min(state->GetPlanetCount(), kMaxPlanets);
    for (int32_t index = 0; index < count; ++index)
    {
        CampaignPlanet* source = state->GetPlanet(index);
        const int32_t at = source != nullptr ? FindPlanetRecord(source->id.data()) : -1;
        if (at < 0)
        {
            continue;
        }
        Planet& planet = m_planets[static_cast<size_t>(at)];
        if (planet.clip == nullptr)
        {
            continue;
        }
        planet.clip->SetVisible(source->IsStarVisible());
        if (source->IsLocked())
        {
            planet.clip->SetFrameLabel("up", false);
            continue;
        }
        // Turns off the hover frames for this planet, which would otherwise replace its enabled
        // frame. The flag is set back only when the records are reset.
        planet.open = true;
        if (source->IsVisible())
        {
            planet.clip->SetFrameLabel("enabled", false);
            RevealPlanetMissions(planet.name.c_str());
        }
        else if (playIntro)
        {
            // The blips are not shown here: the movie reports the planet through OnPlanetRevealed,
            // and that handler shows them.
            planet.clip->SetFrameLabel("enabled_intro", true);
            // Only the host records the reveal and sends it over the campaign network; a guest
            // just plays the intro.
            if (IsHostingMatch())
            {
                source->SetVisible(true);
                if (CampaignNetwork* network = CampaignManager::CurrentNetwork())
                {
                    // Sends the planet's index in the campaign, not the index of its record on
                    // this panel.
                    network->SendPlanetFlag(index, 1);
                }
            }
        }
    }
}

// Shows the one blip that fits each slot's state. An empty slot shows none; an unknown or null
// name does nothing.
void WarRoomStarmap::RevealPlanetMissions(const char* planetName)
{
    const int32_t at = FindPlanetRecord(planetName != nullptr ? planetName : "");
    if (at < 0)
    {
        return;
    }
    for (Slot& slot : m_planets[static_cast<size_t>(at)].slots)
    {
        // The three blips are made and cleared together, so testing one covers them all.
        if (slot.available == nullptr)
        {
            continue;
        }
        const bool available = slot.state == kSlotAvailable || slot.state == kSlotLocked;
        slot.available->SetVisible(available);
        if (available)
        {
            slot.available->SetFrameLabel(slot.state == kSlotLocked ? "locked" : "in",
                                          slot.state != kSlotLocked);
        }
        slot.completed->SetVisible(slot.state == kSlotCompleted);
        slot.final->SetVisible(slot.state == kSlotFinal);
    }
}

// The event carries a whole clip path, so planet names are compared with its end: for
// "_level0/vesta" and "vesta", the last 5 of 13 characters. The first record that matches is used.
void WarRoomStarmap::OnPlanetRevealed(const char* args)
{
    const std::string_view path = args != nullptr ? args : "";
    for (int32_t index = 0; index < m_planetCount; ++index)
    {
        const std::string& name = m_planets[static_cast<size_t>(index)].name;
        // The length test must come before the subtraction, which is unsigned and would wrap round
        // for a path shorter than the name.
        if (!name.empty() && path.size() >= name.size() &&
            base::EqualsNoCase(path.substr(path.size() - name.size()), name))
        {
            RevealPlanetMissions(name.c_str());
            return;
        }
    }
}

void WarRoomStarmap::SetDimmed(bool dimmed)
{
    m_dimmer->SetVisible(dimmed);
}

// Closes the details box but leaves the dimmer as it is; callers clear that themselves. It may
// also be called while nothing is built.
void WarRoomStarmap::HidePlanetDetails()
{
    for (int32_t index = 0; index < m_planetCount; ++index)
    {
        Planet& planet = m_planets[static_cast<size_t>(index)];
        // Null for a planet that was skipped in the build; the location picture is made together
        // with this one.
        if (planet.detailsImage != nullptr)
        {
            planet.detailsImage->SetVisible(false);
            planet.locationImage->SetVisible(false);
        }
    }
    if (m_details != nullptr)
    {
        m_details->SetFrameLabel("close", false);
        m_details->SetVisible(false);
    }
}

// ---- Hover and clicks

void WarRoomStarmap::OnRollOverSound(SFWidget* /*widget*/)
{
    PlayFrontEndSound(WarRoomController::kSoundRollOver);
}

void WarRoomStarmap::OnPlanetRollOver(SFWidget* widget)
{
    const int32_t at = FindPlanetRecord(widget);
    // Hover frames are for closed planets only: an open one has to stay on the frame that carries
    // its mission blips.
    if (at < 0 || m_planets[static_cast<size_t>(at)].open)
    {
        return;
    }
    PlayFrontEndSound(WarRoomController::kSoundRollOver);
    m_planets[static_cast<size_t>(at)].clip->SetFrameLabel("over", true);
}

void WarRoomStarmap::OnPlanetRollOut(SFWidget* widget)
{
    const int32_t at = FindPlanetRecord(widget);
    if (at < 0 || m_planets[static_cast<size_t>(at)].open)
    {
        return;
    }
    m_planets[static_cast<size_t>(at)].clip->SetFrameLabel("out", true);
}

void WarRoomStarmap::OnPlanetRelease(SFWidget* widget, const char* /*args*/)
{
    const int32_t at = FindPlanetRecord(widget);
    const CampaignState* state = CampaignManager::CurrentState();
    const CampaignPlanet* source = nullptr;
    if (at >= 0 && state != nullptr)
    {
        // Looks the planet up again by name in the current campaign instead of keeping a pointer
        // to it, so a planet that is no longer there ends the click without a sound.
        source = state->GetPlanet(
            state->FindPlanetIndex(m_planets[static_cast<size_t>(at)].name.c_str()));
    }
    if (source == nullptr)
    {
        return;
    }
    PlayFrontEndSound(WarRoomController::kSoundClick);
    Planet& planet = m_planets[static_cast<size_t>(at)];
    m_dimmer->SetVisible(true);
    planet.detailsImage->SetVisible(true);
    planet.locationImage->SetVisible(true);
    m_details->SetVisible(true);
    m_detailsName->SetText(source->GetName().c_str());
    m_detailsGrid->SetText(source->GetGridId().c_str());
    m_detailsType->SetText(source->GetSectorType().c_str());
    m_detailsPopulation->SetText(source->GetPopulation().c_str());
    SFCallInvoke(this, "Receive_PopulateScrollBox",
                 {GFxValue::MakeStringW(source->description.c_str())});
    // The box is opened last, after its texts and pictures have been set for this planet.
    m_details->SetFrameLabel("open", true);
}

void WarRoomStarmap::OnDetailsClose(SFWidget* /*widget*/, const char* /*args*/)
{
    PlayFrontEndSound(WarRoomController::kSoundCancel);
    HidePlanetDetails();
    m_dimmer->SetVisible(false);
}

// Finds the planet and slot that own a blip. On failure it returns false and leaves both outputs
// as they were.
bool WarRoomStarmap::FindSlot(const SFWidget* widget, int32_t& planet, int32_t& slot) const
{
    // Slots that are not built hold null blips, so a null widget would match the first of them.
    if (widget == nullptr)
    {
        return false;
    }
    for (int32_t p = 0; p < m_planetCount; ++p)
    {
        for (int32_t s = 0; s < kSlotsPerPlanet; ++s)
        {
            const Slot& record = m_planets[static_cast<size_t>(p)].slots[static_cast<size_t>(s)];
            if (record.available == widget || record.completed == widget || record.final == widget)
            {
                planet = p;
                slot = s;
                return true;
            }
        }
    }
    return false;
}

void WarRoomStarmap::OnBlipRollOver(SFWidget* widget)
{
    int32_t p = -1;
    int32_t s = -1;
    if (!FindSlot(widget, p, s))
    {
        return;
    }
    PlayFrontEndSound(WarRoomController::kSoundRollOver);
    const Planet& planet = m_planets[static_cast<size_t>(p)];
    const Slot& slot = planet.slots[static_cast<size_t>(s)];
    // A locked blip must keep its locked frame; OnBlipRollOut makes the matching exception.
    if (slot.state != kSlotLocked)
    {
        widget->SetFrameLabel("over", false);
    }
    // Holds for the third blip; the tests below replace it for the available and completed ones.
    const char* word = "final";
    if (widget == slot.available)
    {
        word = slot.state == kSlotLocked ? "inactive" : "active";
    }
    else if (widget == slot.completed)
    {
        word = "completed";
    }
    std::vector<GFxValue> args(kInfoPanelArgs);
    args[0] = GFxValue::MakeString(planet.name.c_str());
    args[1] = GFxValue::MakeString(word);
    args[2] = GFxValue::MakeString(slot.raceImage.c_str());
    args[3] = GFxValue::MakeString(slot.bannerPath.c_str());
    args[4] = GFxValue::MakeStringW(slot.name != nullptr ? slot.name->c_str() : u"");
    args[5] = GFxValue::MakeStringW(slot.details != nullptr ? slot.details->c_str() : u"");
    args[6] = GFxValue::MakeNumber(slot.rewardCount);
    // Reward names are packed from index 7 without gaps: with no wargear and two unlocks they take
    // 7 and 8, and 9 keeps its default value.
    size_t next = 7;
    for (const std::string* reward : {&slot.wargear, &slot.firstUnlock, &slot.secondUnlock})
    {
        if (!reward->empty() && next < args.size())
        {
            args[next++] = GFxValue::MakeString(reward->c_str());
        }
    }
    SFCallInvoke(this, "Receive_ShowInfoPanel", std::span<const GFxValue>(args));
}

void WarRoomStarmap::OnBlipRollOut(SFWidget* widget)
{
    int32_t p = -1;
    int32_t s = -1;
    if (!FindSlot(widget, p, s))
    {
        return;
    }
    const Planet& planet = m_planets[static_cast<size_t>(p)];
    const bool locked = planet.slots[static_cast<size_t>(s)].state == kSlotLocked;
    // No blip is passed for a locked slot, since rolling over it did not change its frame.
    FEHelpers::WarRoom::HideInfoPanel(this, locked ? nullptr : widget, planet.name);
}

// Turns a blip into the index its click needs: a history index for a completed blip, a mission
// index for one that is not locked. A locked blip, an unknown widget or a missing campaign leaves
// the result at its defaults.
WarRoomStarmap::BlipHit WarRoomStarmap::FindBlip(const SFWidget* widget) const
{
    BlipHit hit;
    int32_t p = -1;
    int32_t s = -1;
    const CampaignState* state = CampaignManager::CurrentState();
    if (!FindSlot(widget, p, s) || state == nullptr)
    {
        return hit;
    }
    const Slot& slot = m_planets[static_cast<size_t>(p)].slots[static_cast<size_t>(s)];
    if (widget == slot.completed)
    {
        hit.completedMission = slot.record;
    }
    else if (slot.state != kSlotLocked)
    {
        const int32_t planetIndex =
            state->FindPlanetIndex(m_planets[static_cast<size_t>(p)].name.c_str());
        // The mission index is worked out at the time of the call from planet and location, not
        // stored, because missions can come and go between refreshes.
        hit.activeMission = state->GetMissionIndexForLocation(planetIndex, slot.location.c_str());
    }
    return hit;
}

void WarRoomStarmap::OnBlipRelease(SFWidget* widget, const char* /*args*/)
{
    // Played before any test, so a click on a locked blip is heard even though it selects nothing.
    PlayFrontEndSound(WarRoomController::kSoundClick);
    int32_t p = -1;
    int32_t s = -1;
    WarRoomController* controller = WarRoomController::Instance();
    if (controller == nullptr || !FindSlot(widget, p, s))
    {
        return;
    }
    const Slot& slot = m_planets[static_cast<size_t>(p)].slots[static_cast<size_t>(s)];
    const BlipHit hit = FindBlip(widget);
    if (widget == slot.completed)
    {
        controller->ShowCompletedMission(hit.completedMission);
    }
    else if (slot.state != kSlotLocked)
    {
        controller->SelectMission(hit.activeMission);
    }
}

// Plays the speech of the most recently completed mission again, which is the last entry of the
// history. The count is tested again because the button's visibility is only set when the panel is
// shown.
void WarRoomStarmap::OnReplayRelease(SFWidget* /*widget*/, const char* /*args*/)
{
    CampaignState* state = CampaignManager::CurrentState();
    const int32_t count = state != nullptr ? state->GetCompletedMissionCount() : 0;
    if (count <= 0)
    {
        return;
    }
    if (const MissionHistoryEntry* last = state->GetCompletedMission(count - 1))
    {
        state->RunOnPostMissionSpeech(last->GetId());
    }
}

// ---- Army builder

void WarRoomStarmap::ForEachArmyEntry(const std::function<void(ArmyEntry&)>& visit)
{
    for (ArmyUnit& unit : m_army)
    {
        // A unit and its upgrades are built and cleared together, so a missing unit picture means
        // there is nothing to visit and visitors may use the widgets without null tests.
        if (unit.unit.image == nullptr)
        {
            continue;
        }
        visit(unit.unit);
        for (ArmyEntry& upgrade : unit.upgrades)
        {
            visit(upgrade);
        }
    }
}

// Hides and resets every entry first, then shows those the campaign reports, so a unit that is no
// longer offered leaves no picture or click area behind.
void WarRoomStarmap::RefreshArmyBuilder()
{
    ForEachArmyEntry(
        [](ArmyEntry& entry)
        {
            // Has to be read before the picture is hidden on the next line, as
            // RefreshArmyBuilderMarkNew uses it to tell new entries from old ones.
            entry.hiddenBefore = !entry.image->IsVisible();
            entry.image->SetVisible(false);
            entry.locked->SetVisible(false);
            entry.marker->SetVisible(false);
            entry.hit->SetVisible(false);
            entry.group = nullptr;
        });
    const CampaignState* state = CampaignManager::CurrentState();
    if (state == nullptr || m_army[0].unit.image == nullptr)
    {
        return;
    }
    const auto show = [](ArmyEntry& entry, const PropertyBagGroup* group, const LocString* name,
                         const LocString* help, const LocString* extra, const std::string& icon,
                         bool unlocked)
    {
        // Kept for OnTrainerUnlock, which looks up the group from the click area.
        entry.group = group;
        entry.image->SetImage(icon.c_str());
        entry.image->SetTooltipInfo(kArmyTooltipKind, name != nullptr ? name->c_str() : u"",
                                    help != nullptr ? help->c_str() : u"",
                                    extra != nullptr ? extra->c_str() : u"", nullptr);
        entry.image->GetTooltip().SetIcon(icon.c_str());
        entry.image->SetVisible(true);
        // A locked entry keeps its picture and tooltip and gets the lock drawn in addition.
        entry.locked->SetVisible(!unlocked);
        entry.hit->SetVisible(true);
    };
    bool allUnlocked = true;
    const std::vector<ArmyBuilderSquadEntry> squads = CollectArmyBuilderSquads(*state, allUnlocked);
    for (const ArmyBuilderSquadEntry& squad : squads)
    {
        // Positions count from 1, for units and upgrades alike: position 3 goes to m_army[2]. They
        // must lie between 1 and the array's size.
        ArmyUnit& unit = m_army[static_cast<size_t>(squad.position - 1)];
        show(unit.unit, squad.group, squad.name, squad.help, squad.extra, squad.icon,
             squad.unlocked);
        for (const ArmyBuilderEntry& upgrade : squad.upgrades)
        {
            show(unit.upgrades[static_cast<size_t>(upgrade.position - 1)], upgrade.group,
                 upgrade.name, upgrade.help, upgrade.extra, upgrade.icon, upgrade.unlocked);
        }
    }
    // The flag starts out true, so an empty list must be ruled out or it would count as having
    // everything unlocked.
    if (allUnlocked && !squads.empty())
    {
        AddAchievementProgress(kAllUnitsAchievement);
    }
}

// Puts the "new" marker on entries that were hidden after the previous refresh and are visible
// now. It needs an earlier refresh since the build, or all entries shown would count as new; the
// next plain refresh clears the markers.
void WarRoomStarmap::RefreshArmyBuilderMarkNew()
{
    RefreshArmyBuilder();
    ForEachArmyEntry(
        [](ArmyEntry& entry)
        {
            if (entry.hiddenBefore && entry.image->IsVisible())
            {
                entry.marker->SetVisible(true);
            }
        });
}

void WarRoomStarmap::OnTrainerUnlock(SFWidget* widget, const char* args)
{
    CampaignState* state = CampaignManager::CurrentState();
    // Works only with the trainer switch and outside network campaigns, where one player's change
    // to the upgrades would not be shared from here.
    if (args == nullptr || state == nullptr || !AppSwitches::Exist(kTrainerOption) ||
        CampaignManager::IsNetworkCampaign())
    {
        return;
    }
    const PropertyBagGroup* group = nullptr;
    ForEachArmyEntry(
        [&](ArmyEntry& entry)
        {
            if (entry.hit == widget)
            {
                group = entry.group;
            }
        });
    const PropertyBagGroup* upgrade = FindArmyBuilderRequiredUpgrade(group);
    // An upgrade the player already has is not added a second time.
    if (upgrade != nullptr && !HasPlayerUpgradeId(state, upgrade->GetID()))
    {
        state->AddPlayerUpgrade(upgrade);
    }
    // Refreshes at once so that the entry loses its lock if the new upgrade unlocked it.
    RefreshArmyBuilder();
}
