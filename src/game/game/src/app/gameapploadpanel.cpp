/*
 * Puts the match loading screen and the restarting screen up as the application's overlay movie
 * and supplies what they display. Names, pictures and colours are gathered into one
 * GameLoadSources record each time the loading screen is shown, from the match description, the
 * blueprints, the mod set-up and the campaign. The state of a network match's members takes
 * another path: the screen asks for it through a callback that reads the match service and the
 * session's load arbitrator. The end of the loading screen has to be noted while it is still the
 * overlay, before it is hidden, because hiding it deletes it.
 */
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "engine/debug/trace.h"

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/prismel/device.h"
#include "game/game/src/app/appswitches.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameappdata.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/gameloadsources.h"
#include "game/game/src/app/matchpresentation.h"
#include "game/game/src/frontend/scaleformfrontend/apprestartingpanel.h"
#include "game/game/src/frontend/scaleformfrontend/gameloadpanel.h"
#include "game/game/src/gameobj/gamenispictures.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/network/loadarbitrator.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/bastiondata.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemodui/hudqueries.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace
{
constexpr const char* kGameLoadShotPath = "SCREEN:game_load.png";

// A hero's row picture and name; the picture is the hero's loading-screen icon.
GameLoadSources::Hero MakeHero(const RaceBag::HeroInfo& hero)
{
    return {hero.loadingScreenIconTexture, hero.name.GetText()};
}

// The races of the blueprints: a race's row picture is its loading-screen icon, "race_" and
// its name when it names none.
void GatherRaces(GameLoadSources& sources)
{
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    if (blueprints == nullptr)
    {
        return;
    }
    const size_t count = blueprints->GetGroupCount(RaceBag::kGroupType);
    for (size_t index = 0; index < count; ++index)
    {
        const PropertyBagGroup* group =
            blueprints->GetGroup(RaceBag::kGroupType, static_cast<uint32_t>(index));
        const RaceBag* bag = group != nullptr ? Query<RaceBag>(*group) : nullptr;
        // The first blueprint of a race id wins; a later one with the same id is skipped whole,
        // its heroes included. The test must come before the index operator below, which creates
        // the entry.
        if (bag == nullptr || bag->raceId == RaceBag::kNoRace || sources.races.count(bag->raceId))
        {
            continue;
        }
        GameLoadSources::Race& race = sources.races[bag->raceId];
        race.image = bag->loadingScreenIconTexture.empty() ? "race_" + bag->raceName
                                                           : bag->loadingScreenIconTexture;
        race.name = bag->raceNameText.GetText();
        for (const RaceBag::HeroInfo& hero : bag->heroes)
        {
            race.heroes.push_back(MakeHero(hero));
        }
    }
}

// Runs for every game type, not only for survival matches; without the tuning bag the list stays
// empty.
void GatherSurvivalHeroes(GameLoadSources& sources)
{
    if (const ModTuning::BastionData* survival = GetBastionTuningBag())
    {
        for (const ModTuning::BastionData::HeroTuning& hero : survival->heroes)
        {
            sources.survivalHeroes.push_back(MakeHero(hero.info));
        }
    }
}

// The campaign's current mission: its picture, its tip and the commander's name for the tip.
void GatherMission(GameLoadSources& sources)
{
    const CampaignManager* campaign = CampaignManager::Instance();
    const CampaignState* state = campaign != nullptr ? campaign->GetCurrentState() : nullptr;
    const CampaignMission* mission = state != nullptr ? state->GetCurrentMission() : nullptr;
    // A mission is reached only through a state, so past this check `state` is not null either.
    // Returning here leaves hasMission as it was.
    if (mission == nullptr)
    {
        return;
    }
    sources.hasMission = true;
    sources.missionImage = mission->GetLoadingScreenPath();
    sources.campaignPlayerName = state->GetCommanderName().GetText();
    if (const MissionLoadingTip* tip = mission->GetForcedLoadingTip())
    {
        sources.hasMissionTip = true;
        sources.missionTip.title = tip->title.GetText();
        sources.missionTip.text = tip->text.GetText();
        for (const auto& icon : tip->icons)
        {
            sources.missionTip.images.emplace_back(icon.data());
        }
    }
}

// A network match's members by set-up position: the match service's slot of that index, the
// load progress of its user from the session's load arbitrator (1.0 when it has none).
GameLoadMember FindMember(GameObj* session, int32_t position)
{
    GameLoadMember member;
    Net::NetworkManager* network = Net::NetworkManager::Get();
    Net::MatchInfo match;
    // Without a network manager, a match interface or a current match the member goes back as
    // constructed, with nothing found.
    if (network == nullptr || network->GetMatchInterface() == nullptr ||
        !network->GetMatchInterface()->GetMatchInfo(match))
    {
        return member;
    }
    for (const Net::MatchSlotInfo& slot : match.slots)
    {
        if (slot.slotIndex != position)
        {
            continue;
        }
        // A computer slot is tested first, since it counts as found without a user id. A slot that
        // is neither a computer's nor has a user leaves the member not found.
        if (slot.status == Net::kSlotComputer)
        {
            member.found = true;
            member.computer = true;
        }
        else if (slot.userID != 0)
        {
            member.found = true;
            LoadArbitrator* arbitrator =
                session != nullptr ? session->GetLoadArbitrator() : nullptr;
            float progress = 1.0f;
            // The value is copied only when the arbitrator knows the user; otherwise the member
            // keeps the progress it was constructed with.
            if (arbitrator != nullptr && arbitrator->GetProgress(slot.userID, progress))
            {
                member.progress = progress;
            }
        }
        break;
    }
    return member;
}
}  // namespace

// Builds a new record on each call, so a later change of the match description shows only after
// the screen is shown again. A source that is absent leaves its fields as constructed.
GameLoadSources GatherGameLoadSources(const GameInfo& info)
{
    GameLoadSources sources;
    const ScenarioInfo& scenario = info.GetScenarioInfo();
    sources.mapDisplayName = scenario.GetName();
    sources.scenarioPath = scenario.GetPath();
    for (size_t index = 0; index < sources.relationColours.size(); ++index)
    {
        // The position in the array is the colour code itself: entry 2 holds the colour of code 2.
        sources.relationColours[index] = GetUIColourByCode(static_cast<int32_t>(index));
    }
    const ModSetup* setup = ModSetup::Instance();
    const auto& conditions = info.GetWinConditions();
    if (setup != nullptr && !conditions.empty())
    {
        // Only the first win condition gives the name, however many the match has. A negative
        // index means the set-up does not know its id, and the name stays unset.
        const int32_t index = setup->FindWinConditionByCRC(conditions.front().id);
        if (index >= 0)
        {
            sources.winConditionName = setup->GetWinConditionName(index);
        }
    }
    GatherRaces(sources);
    GatherSurvivalHeroes(sources);
    // The game type is tested as a bit mask, so one bit shared with the campaign types is enough.
    if ((info.GetGameType() & GameInfo::kCampaignTypes) != 0)
    {
        GatherMission(sources);
    }
    return sources;
}

void GameApp::ShowGameLoadPanel()
{
    // The application owns the screen as its overlay movie; clearing the overlay deletes it.
    // A screen already shown is shown again, laid out anew.
    if (GameLoadPanel* shown = GetGameLoadPanel())
    {
        // The member source set when the screen was created is not set again here.
        shown->Show(true, GetGameInfo(), GatherGameLoadSources(GetGameInfo()));
        m_data->overlayPassesInput = true;
        return;
    }
    auto panel = std::make_unique<GameLoadPanel>();
    // The session is read from the application at each call and not captured, so the screen may be
    // shown before a session exists and still follows one created later. FindMember accepts a null
    // session.
    panel->SetMemberSource([this](int32_t position)
                           { return FindMember(m_data->gameObj.get(), position); });
    panel->Show(true, GetGameInfo(), GatherGameLoadSources(GetGameInfo()));
    // Ownership passes to the application here: false stands for "not owned" being untrue.
    SetOverlayMovie(panel.release(), false);
    // While a match loads, what the screen does not take goes on to the game.
    m_data->overlayPassesInput = true;
}

void GameApp::HideGameLoadPanel()
{
    auto* panel = dynamic_cast<GameLoadPanel*>(GetOverlayMovie());
    if (panel != nullptr)
    {
        // Hide has to come first, as clearing the overlay deletes the screen and leaves `panel`
        // dangling. Any other overlay movie fails the cast above and stays up.
        panel->Hide();
        ClearOverlayMovie();
    }
}

GameLoadPanel* GameApp::GetGameLoadPanel() const
{
    // The cast gives null for a missing overlay as well as for another kind of movie, so callers
    // need one check only.
    return dynamic_cast<GameLoadPanel*>(GetOverlayMovie());
}

void GameApp::ShowRestartingPanel()
{
    const GameInfo& info = GetGameInfo();
    AppRestartingPanel::PictureSources sources;
    sources.scenarioFileName = info.GetScenarioInfo().GetFileName();
    const CampaignManager* campaign = CampaignManager::Instance();
    const CampaignState* state = campaign != nullptr ? campaign->GetCurrentState() : nullptr;
    // A campaign counts as active as soon as it has a state, even without a current mission; the
    // mission picture is then left unset.
    sources.campaignActive = state != nullptr;
    if (const CampaignMission* mission = state != nullptr ? state->GetCurrentMission() : nullptr)
    {
        sources.missionPicture = mission->GetLoadingScreenPath();
    }
    auto panel = std::make_unique<AppRestartingPanel>();
    panel->ShowPicture(info.GetGameType(), sources);
    // Traced before the release below, which empties `panel`.
    dbTracef("APP -- Restarting screen: %s", panel->GetPicture().c_str());
    SetOverlayMovie(panel.release(), false);
    // Unlike the loading screen, this one keeps the events it does not take from reaching the
    // game.
    m_data->overlayPassesInput = false;
}

// Does nothing unless the loading screen is the overlay; the summary of an earlier screen then
// remains.
void GameApp::NoteGameLoadPanelEnd()
{
    GameLoadPanel* panel = GetGameLoadPanel();
    if (panel == nullptr)
    {
        return;
    }
    std::string summary = panel->Describe();
    // A presentation run pictures the screen as it ends, on the device that draws.
    if (AppSwitches::Exist(MatchPresentation::kSwitch))
    {
        pm::Device* device = pm::Device::Instance();
        bool written = false;
        // The order of the tests matters: a scene is begun only on a GL device, and only a scene
        // that did begin reaches the EndScene below.
        if (device != nullptr && device->IsGL() && device->BeginScene())
        {
            device->Clear(pm::kClearColour | pm::kClearDepth | pm::kClearStencil, 0xFF000000u, 1.0f,
                          0);
            // An update of zero seconds lets the screen refresh without moving its time on, so the
            // picture shows the moment it ended.
            panel->Update(0.0f);
            panel->Render();
            device->EndScene();
            // Grabbed after the scene has ended. Without a grab `written` stays false and the
            // summary says the picture was not written.
            if (const std::unique_ptr<pm::Device::FrameGrab> frame = device->GrabScreen())
            {
                written = WriteFrameGrabPNG(*frame, kGameLoadShotPath);
            }
            summary += written ? ", picture game_load.png" : ", picture not written";
        }
        else
        {
            summary += ", no picture (no GL device)";
        }
    }
    dbTracef("GAME -- game load screen: %s", summary.c_str());
    // Moved only after the trace above has read it; the text replaces that of the previous loading
    // screen.
    m_data->loadScreenSummary = std::move(summary);
}

const std::string& GameApp::GetLoadScreenSummary() const
{
    return m_data->loadScreenSummary;
}
