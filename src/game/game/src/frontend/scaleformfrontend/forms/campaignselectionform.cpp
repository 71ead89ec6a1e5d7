/*
 * Runs the screen on which a new campaign is picked: the leader squads of the campaigns stand as
 * models in a 3D scene drawn into a clip of the movie, and a click on one shows its campaign.
 * Initialize binds the movie's events and adds the clip, then OnVisibilityChanged builds the scene
 * and PopulateStage fills it. OnUpdate moves the scene and the hover highlight, then follows the
 * co-operative partner. The scene is tied to the front end's active-owner slot: clearing the slot
 * calls OnRenderTargetReleased, which drops the scene. Starting a campaign and filling the stage
 * both need the campaign manager, which OnBack destroys.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/campaignselectionform.h"

#include <string>
#include <vector>

#include "engine/base/utf.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/trace.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/util/dictionary.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/matchsetuphelpers.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/onlineinterfaces.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/chatchannelspanel.h"
#include "game/game/src/frontend/scaleformfrontend/frontendentry.h"
#include "game/game/src/frontend/scaleformfrontend/frontendvis.h"
#include "game/game/src/frontend/scaleformfrontend/scaleformfrontend.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/campaigndata.h"
#include "game/gamemod/simulation/propertybags/paperdollsettings.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/propertybags/squadwargearextinfo.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/propertybags/wargearextinfo.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfrendertarget.h"
#include "kits/gfx/gfx.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/matchplayerinfo.h"

namespace
{
// The race selection's part of the campaign tuning's paperdolls; null without a tuning.
const PaperdollSettings* CampaignPaperdolls()
{
    // The pointer leads into the tuning bag itself, so the callers look it up anew at each use and
    // handle null instead of storing it.
    const ModTuning::CampaignData* tuning = GetCampaignTuningBag();
    return tuning != nullptr ? &tuning->paperdolls : nullptr;
}

// Every wargear of the list with a wargear bag onto the model.
void AttachWargearList(FrontEndModelScene& scene, uint32_t model,
                       const std::vector<const PropertyBagGroup*>& list)
{
    for (const PropertyBagGroup* piece : list)
    {
        // Query takes a reference, so a null entry has to be caught before the call; a piece
        // without the bag is passed over and the rest of the list still goes on.
        if (const Wargear* wargear = piece != nullptr ? Query<Wargear>(*piece) : nullptr)
        {
            scene.AttachWargear(model, wargear, -1, nullptr);
        }
    }
}
}  // namespace

CampaignSelectionForm::CampaignSelectionForm(SFMovie* movie) : BaseForm(movie) {}

CampaignSelectionForm::~CampaignSelectionForm()
{
    // The owner slot must not keep a delegate into a deleted form.
    ScaleformFrontEnd* frontEnd = FrontEnd();
    if (frontEnd != nullptr && frontEnd->IsActiveOwner(kActiveOwner))
    {
        frontEnd->ClearActiveOwner(kActiveOwner);
    }
    // Covers a scene that is still held when this form does not own the slot, in which case the
    // delegate above has not run.
    m_scene.reset();
}

// A front end set on the form wins over the application's. The cast yields null when the
// application runs another kind of front end, so callers must check the result.
ScaleformFrontEnd* CampaignSelectionForm::FrontEnd() const
{
    if (m_frontEnd != nullptr)
    {
        return m_frontEnd;
    }
    GameApp* app = GameApp::Instance();
    return app != nullptr ? dynamic_cast<ScaleformFrontEnd*>(app->GetFrontEnd()) : nullptr;
}

Net::MatchInterface* CampaignSelectionForm::Match() const
{
    return m_match != nullptr ? m_match : FEHelper::GetMatchInterface();
}

void CampaignSelectionForm::Initialize(const ChildRequest& /*request*/)
{
    m_screen.Show();
    // The clip has to be in place before OnVisibilityChanged at the end of this method, because
    // CreateScene hands m_sceneClip to the new scene.
    if (SFMovie* movie = m_screen.GetMovie())
    {
        m_sceneClip = static_cast<SFRenderTarget*>(
            movie->AddBoundWidget(new SFRenderTarget(movie, kSceneClip)));
    }
    struct Binding
    {
        const char* event;
        void (CampaignSelectionForm::*handler)(const char*);
    };
    static constexpr Binding kBindings[] = {
        {"OnNewCampaign", &CampaignSelectionForm::OnNewCampaign},
        {"OnBack", &CampaignSelectionForm::OnBack},
        {"OnClickBackground", &CampaignSelectionForm::OnClickBackground},
    };
    for (const Binding& binding : kBindings)
    {
        m_screen.Bind(binding.event, fastdelegate::MakeDelegate(this, binding.handler));
    }
    Invoke("Reset", nullptr, nullptr, 0);
    // Waiting begins only in a connected match with company: two players set the flag, one clears
    // it, and without a match it keeps its value.
    if (const Net::MatchInterface* match = CampaignEntrySteps::ConnectedMatch(Match()))
    {
        m_waiting = match->GetPlayerCount() > 1;
    }
    if (ChatChannelsPanel* chat = FEHelper::GetLobbyChatPanel())
    {
        chat->RequestVisible(true);
    }
    // Called directly to build the stage for the first show. A later visible call finds m_scene
    // set and builds nothing more.
    OnVisibilityChanged(true);
}

void CampaignSelectionForm::OnUnload()
{
    // The slot is cleared first because the release delegate still uses m_sceneClip; removing the
    // widget before that would hand it a clip already taken out of the movie.
    ScaleformFrontEnd* frontEnd = FrontEnd();
    if (frontEnd != nullptr && frontEnd->IsActiveOwner(kActiveOwner))
    {
        frontEnd->ClearActiveOwner(kActiveOwner);  // its delegate drops the stage
    }
    if (m_sceneClip != nullptr)
    {
        if (SFMovie* movie = m_sceneClip->GetMovie())
        {
            movie->RemoveWidget(m_sceneClip);
        }
    }
    // Nulled so that nothing later in the form's life reaches the removed widget.
    m_sceneClip = nullptr;
    m_scene.reset();
    m_screen.Release();
    BaseForm::OnUnload();
}

void CampaignSelectionForm::OnUpdate(float seconds)
{
    BaseForm::OnUpdate(seconds);
    // The scene and hover run before the checks below, so the models keep moving even while the
    // screen movie is hidden or the campaign manager is gone.
    if (m_scene != nullptr)
    {
        m_scene->Update(seconds);
        UpdateHover();
    }
    const SFMovie* screen = m_screen.GetMovie();
    if (!CampaignManager::Exists() || screen == nullptr || !screen->IsVisible())
    {
        return;
    }
    // Once a campaign is starting, only the partner's readiness matters. The early return keeps
    // UpdateWaiting from resetting the screen or leaving it during the start.
    if (m_starting)
    {
        if (CampaignEntrySteps::IsPartnerReady(CampaignEntrySteps::ConnectedMatch(Match())))
        {
            CampaignEntrySteps::FinishPartnerWait(*this, *this);
        }
        return;
    }
    UpdateWaiting();
}

// Keeps the waiting text in step with the match. A host stops waiting when left alone or when all
// are ready; a partner is shown the host's name; a match lost during the wait leads back out of
// the screen.
void CampaignSelectionForm::UpdateWaiting()
{
    Net::MatchInterface* match = CampaignEntrySteps::ConnectedMatch(Match());
    if (match == nullptr)
    {
        // Only a form that was waiting leaves here; a player without a match who was not waiting
        // stays on the screen. The flag is cleared before OnBack, so the exit runs once.
        if (m_waiting)
        {
            Invoke("Reset", nullptr, nullptr, 0);
            m_waiting = false;
            OnBack("");
        }
        return;
    }
    std::vector<Net::MatchPlayerInfo> players;
    match->GetPlayers(players);
    if (match->IsHost() && m_waiting)
    {
        // A count of one means the partner has left, so there is nobody to wait for. An empty list
        // matches neither this test nor the next unless the ready check passes, and the wait then
        // continues.
        if (players.size() == 1 || MatchSetupHelpers::AreAllPlayersReady(0, match))
        {
            Invoke("Reset", nullptr, nullptr, 0);
            m_waiting = false;
        }
        else if (players.size() >= 2)
        {
            CampaignEntrySteps::SendWaitingFor(*this, players[1].name);
        }
    }
    // Does not depend on m_waiting: a partner gets the text on each update that reaches this
    // point. The code takes players[0] as the host and players[1] as the partner, so the order of
    // the list matters.
    if (players.size() >= 2 && !match->IsHost())
    {
        CampaignEntrySteps::SendWaitingFor(*this, players[0].name);
    }
}

// Gives the index of the model under the cursor, or -1 without a scene, with the cursor outside
// the cell or with no model hit.
int32_t CampaignSelectionForm::PickModelUnderCursor() const
{
    if (m_scene == nullptr)
    {
        return -1;
    }
    // Negative start values serve as the "outside" mark, since GetCursorInScene leaves both
    // untouched when it finds no position in the cell.
    float x = -1.0f;
    float y = -1.0f;
    GetCursorInScene(x, y);
    if (x < 0.0f || y < 0.0f)
    {
        return -1;
    }
    int32_t index = -1;
    // The fractions become scene pixels: x = 0.25 in a scene 800 wide picks at pixel 200.
    const PropertyBagGroup* picked = m_scene->PickUnit(
        static_cast<int32_t>(x * static_cast<float>(m_scene->GetWidth())),
        static_cast<int32_t>(y * static_cast<float>(m_scene->GetHeight())), &index);
    return picked != nullptr ? index : -1;
}

// Runs after the scene's update and expects m_scene to be set, which OnUpdate checks. A pick of -1
// equals no index, so the highlight is then stopped on all models; the same happens without
// paperdoll settings.
void CampaignSelectionForm::UpdateHover()
{
    const PaperdollSettings* paperdolls = CampaignPaperdolls();
    const int32_t picked = PickModelUnderCursor();
    const uint32_t count = static_cast<uint32_t>(m_scene->GetModelCount());
    for (uint32_t i = 0; i < count; ++i)
    {
        if (static_cast<int32_t>(i) == picked && paperdolls != nullptr)
        {
            m_scene->StartUnitEffect(kHoverHighlight, i, paperdolls->onMouseOverDcaActionName);
        }
        else
        {
            m_scene->StopUnitEffect(kHoverHighlight, i);
        }
    }
}

void CampaignSelectionForm::OnNewCampaign(const char* args)
{
    CampaignManager* manager = CampaignManager::Instance();
    if (manager == nullptr)
    {
        return;
    }
    // At most four bytes a character of the longest name are read; the name is cut after.
    const std::string_view text = args != nullptr ? args : "";
    // A UTF-8 character takes at most four bytes, so the allowed characters always fit whole. With
    // a limit of 10, the 40 bytes hold ten four-byte characters or forty ASCII ones; a character
    // split by this cut lies beyond the limit.
    StartNewCampaign(*this, *manager,
                     base::Utf8ToUtf16(text.substr(0, 4 * kMaxEnteredCampaignName)));
}

// Also called by UpdateWaiting when the match is lost. After it the campaign manager no longer
// exists, so callers must not use a manager pointer they fetched earlier.
void CampaignSelectionForm::OnBack(const char* /*args*/)
{
    CampaignManager::Destroy();
    MonitorServices::Instance().PlayFrontEndSound(kCancelSound);
    MonitorServices::Instance().PlayFrontEndSound(kWipeSound);
    TransitionToScreen(kBackScreen);
}

void CampaignSelectionForm::OnClickBackground(const char* /*args*/)
{
    const int32_t picked = PickModelUnderCursor();
    // A click that hits no model leaves the present selection as it is.
    if (picked >= 0)
    {
        SelectModel(picked);
    }
}

// Shows the campaign of the clicked model, plays its select animation and puts the other models
// back to idle. False only without a scene or for an index out of range; a valid model that
// matches no campaign still gives true.
bool CampaignSelectionForm::SelectModel(int32_t modelIndex)
{
    if (m_scene == nullptr || modelIndex < 0 ||
        static_cast<size_t>(modelIndex) >= m_scene->GetModelCount())
    {
        return false;
    }
    const PaperdollSettings* paperdolls = CampaignPaperdolls();
    const dca::Key stateMachine = paperdolls != nullptr ? paperdolls->stateMachine : dca::Key();
    const dca::Key idle = paperdolls != nullptr ? paperdolls->idleState : dca::Key();
    const auto chosen = static_cast<uint32_t>(modelIndex);
    const FrontEndModelEntry* model = m_scene->GetModel(chosen);
    const PropertyBagGroup* group = model != nullptr ? model->GetSquadGroup() : nullptr;
    const CampaignManager* manager = CampaignManager::Instance();
    // Model and campaign indices can differ, because PopulateStage skips campaigns it cannot show.
    // If campaign 1 of 0, 1 and 2 has no leader squad, the second model belongs to campaign 2. The
    // squad's ID therefore links the two, and the first campaign with that squad wins.
    for (int32_t i = 0; group != nullptr && manager != nullptr && i < manager->GetCampaignCount();
         ++i)
    {
        const CampaignDescription* description = manager->GetCampaignDescription(i);
        const PropertyBagGroup* squad =
            description != nullptr ? description->GetLeaderSquadBlueprint() : nullptr;
        if (squad == nullptr || squad->GetID() != group->GetID())
        {
            continue;
        }
        FEHelper::Receive_ShowNewCampaign(*this, manager->GetCampaignEntry(i));
        SquadStageSettings settings;
        FrontEndAnimationRequest request;
        const bool timed =
            paperdolls != nullptr &&
            GetStageSettings(PaperdollSettings::kRaceSelection, SquadKeyOf(*squad), settings);
        // With stage settings the request names the idle state to follow and the time the select
        // state lasts; without them no follow-up is passed.
        if (timed)
        {
            request.duration = settings.selectStateDuration;
            request.stateMachine = stateMachine;
            request.nextState = idle;
        }
        m_scene->SetAnimation(chosen, stateMachine,
                              paperdolls != nullptr ? paperdolls->selectState : dca::Key(),
                              timed ? &request : nullptr);
        if (paperdolls != nullptr)
        {
            m_scene->StartUnitEffect(kSelectHighlight, chosen, paperdolls->onSelectDcaActionName);
        }
        break;
    }
    // Runs whether or not a campaign matched, so at most the chosen model keeps the select
    // highlight.
    const uint32_t count = static_cast<uint32_t>(m_scene->GetModelCount());
    for (uint32_t i = 0; i < count; ++i)
    {
        if (i != chosen)
        {
            m_scene->SetAnimation(i, stateMachine, idle, nullptr);
            m_scene->StopUnitEffect(kSelectHighlight, i);
        }
    }
    return true;
}

void CampaignSelectionForm::PopulateStage()
{
    if (m_scene == nullptr)
    {
        return;
    }
    // Cleared before the manager is looked up, so without a campaign manager the stage ends up
    // empty instead of keeping old models.
    m_scene->ClearModels();
    const CampaignManager* manager = CampaignManager::Instance();
    if (manager == nullptr)
    {
        return;
    }
    const PaperdollSettings* paperdolls = CampaignPaperdolls();
    for (int32_t i = 0; i < manager->GetCampaignCount(); ++i)
    {
        const CampaignDescription* description = manager->GetCampaignDescription(i);
        const PropertyBagGroup* squad =
            description != nullptr ? description->GetLeaderSquadBlueprint() : nullptr;
        if (squad == nullptr)
        {
            continue;
        }
        m_scene->SetSquadKey(SquadKeyOf(*squad));
        const SquadLoadoutExtInfo* loadout = Query<SquadLoadoutExtInfo>(*squad);
        const PropertyBagGroup* unit = loadout != nullptr ? loadout->GetUnitEBP(0) : nullptr;
        const EntityExtInfo* info = QueryEntityExtInfoOrNull(unit);
        if (info == nullptr)
        {
            continue;
        }
        std::vector<dca::Key> attachments;
        GetUnitAttachments(*info, u"", -1, attachments);
        const int32_t added = m_scene->AddModel(squad, info->artName, attachments, true);
        // A negative index means no model was added; it must be caught before the cast to
        // unsigned, which would turn -1 into a huge index.
        if (added < 0)
        {
            continue;
        }
        const auto model = static_cast<uint32_t>(added);
        // The model starts bare, then gets the unit's own default wargear and after it the
        // squad's. Keep this order, so that the squad's pieces are attached last.
        m_scene->ClearModelWargear(model);
        // The unit is dereferenced without a check of its own; this relies on the info test above
        // having skipped squads without a usable unit.
        if (const WargearExtInfo* own = Query<WargearExtInfo>(*unit))
        {
            AttachWargearList(*m_scene, model, own->defaultWargear);
        }
        const SquadWargearExtInfo* squadWargear = Query<SquadWargearExtInfo>(*squad);
        if (squadWargear != nullptr && !squadWargear->defaultWargear.empty())
        {
            AttachWargearList(*m_scene, model, squadWargear->defaultWargear);
        }
        m_scene->RandomiseVariations(model);
        m_scene->SetAnimation(model, paperdolls != nullptr ? paperdolls->stateMachine : dca::Key(),
                              paperdolls != nullptr ? paperdolls->idleState : dca::Key(), nullptr);
        m_scene->PlaceModel(model);
        // The stage wears the chapter colours the race selection names for the squad.
        SquadStageSettings settings;
        const TeamColourManager* colours = TeamColourManager::Instance();
        // If any of these is missing, SetChapter is not called for this squad. The settings are
        // local to each pass, so a squad cannot inherit the chapter key of the one before.
        if (colours != nullptr &&
            GetStageSettings(PaperdollSettings::kRaceSelection, SquadKeyOf(*squad), settings) &&
            !settings.chapterKeyName.empty())
        {
            const Chapter chapter = colours->FindChapter(settings.chapterKeyName);
            m_scene->SetChapter(&chapter);
        }
    }
}

// Hiding gives up the owner slot, and with it the scene; showing builds the scene again if there
// is none and a campaign manager exists.
void CampaignSelectionForm::OnVisibilityChanged(bool visible)
{
    BaseForm::OnVisibilityChanged(visible);
    if (!visible)
    {
        ScaleformFrontEnd* frontEnd = FrontEnd();
        if (frontEnd != nullptr && frontEnd->IsActiveOwner(kActiveOwner))
        {
            frontEnd->ClearActiveOwner(kActiveOwner);  // calls OnRenderTargetReleased
        }
        return;
    }
    if (CampaignManager::Exists() && m_scene == nullptr)
    {
        CreateScene();
    }
}

void CampaignSelectionForm::CreateScene()
{
    ScaleformFrontEnd* frontEnd = FrontEnd();
    if (frontEnd != nullptr)
    {
        // Claimed before the scene is made, so the delegate that drops the scene is already
        // registered once there is one.
        frontEnd->SetActiveOwner(
            kActiveOwner,
            fastdelegate::MakeDelegate(this, &CampaignSelectionForm::OnRenderTargetReleased));
    }
    m_scene = CreateCellScene(frontEnd, m_sceneClip, m_screen.GetMovie());
    // A failed load here or of the script below is only traced; the clip is still shown and the
    // stage still filled.
    if (!m_scene->Load(Dictionary::Instance().GetKey(kPaperdollKey), kSceneScript))
    {
        dbTracef("CampaignSelectionForm - no paperdoll page '%s'", kPaperdollKey);
    }
    if (!m_scene->LoadSceneScript(kSceneScript))
    {
        dbTracef("CampaignSelectionForm - the scene script '%s' did not load", kSceneScript);
    }
    if (m_sceneClip != nullptr)
    {
        m_sceneClip->SetVisible(true);
    }
    PopulateStage();
}

// Runs when the slot is given up, so it can come in the middle of ClearActiveOwner. Code after
// such a call must not count on m_scene.
void CampaignSelectionForm::OnRenderTargetReleased(int32_t /*ownerKind*/)
{
    ReleaseCellScene(m_sceneClip, m_scene);
}

// Turns a mouse position in window pixels into fractions of the cell. Mouse (500, 300) over a cell
// at (100, 100) of 800 by 400 gives local (400, 200), so x = 0.5 and y = 0.5. On false, x and y
// are left untouched.
bool CampaignSelectionForm::MapCursorToCell(float mouseX, float mouseY, float cellLeft,
                                            float cellTop, float cellWidth, float cellHeight,
                                            float& x, float& y)
{
    const float localX = mouseX - cellLeft;
    const float localY = mouseY - cellTop;
    // The edges count as outside. A cell of zero width or height fails here too, since no value is
    // both above and below zero, so the divisions below cannot divide by zero. The negated form
    // also rejects NaN.
    if (!(localX > 0.0f && localY > 0.0f && localX < cellWidth && localY < cellHeight))
    {
        return false;
    }
    x = localX / cellWidth;
    y = localY / cellHeight;
    return true;
}

void CampaignSelectionForm::GetCursorInScene(float& x, float& y) const
{
    const SFMovie* movie = m_screen.GetMovie();
    if (movie == nullptr)
    {
        return;
    }
    float cursorX = 0.0f;
    float cursorY = 0.0f;
    Plat::Input::GetCursorPos(cursorX, cursorY);
    // The cursor position is used as a fraction of the window: 0.5 in a window 1920 wide becomes
    // pixel 960.
    const float mouseX = cursorX * static_cast<float>(Plat::Window::GetWidth());
    const float mouseY = cursorY * static_cast<float>(Plat::Window::GetHeight());
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    MovieCell(*movie, cellWidth, cellHeight);
    GFxViewport viewport;
    GFxPtr<GFxMovieView> view(movie->GetMovieView());
    if (view)
    {
        view->GetViewport(&viewport);
    }
    // The viewport gives only the cell's corner; its size comes from MovieCell. The result can be
    // ignored because the caller recognises a miss by its own start values.
    MapCursorToCell(mouseX, mouseY, static_cast<float>(viewport.left),
                    static_cast<float>(viewport.top), static_cast<float>(cellWidth),
                    static_cast<float>(cellHeight), x, y);
}
